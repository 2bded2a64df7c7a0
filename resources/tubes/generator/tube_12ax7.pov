// 12AX7: a nine-pin miniature dual triode; the pins leave the glass button
// directly and the top ends in the tip-off.
#include "common.inc"

#declare PinLength = 6;
#declare TubeTop = 49;
Frame (-PinLength, TubeTop, 0.5, 0.577)

#declare Profile = ProfileSpline (array [10] {
    <6.0, 0>, <9.4, 0.7>, <10.4, 2.6>, <10.6, 8>, <10.6, 38>, <10.2, 42>,
    <8.0, 44.6>, <4.5, 46.0>, <1.6, 46.5>, <0.0, 46.6> })

#declare PrintText = "12AX7";
#declare PrintY = 4.0;
#declare PrintHeight = 1.7;
Bulb (Profile, 0.55, 38, -1.2)
union {
    cylinder { <0, 46.0, 0>, <0, 48.0, 0>, 1.3 }
    sphere { <0, 48.0, 0>, 1.1 scale <1, 0.9, 1> translate 0.1 * y }
    material { M_Glass }
}
NovalPins (5.9, 0.52, PinLength)

#declare PlateY0 = GlowY - 8.5;
#declare PlateY1 = GlowY + 8.5;
union {
    TriodeSection (-4.3, PlateY0, PlateY1, 3.6, 2.6, T_PlateGrey, 0.9)
    TriodeSection (4.3, PlateY0, PlateY1, 3.6, 2.6, T_PlateGrey, 0.9)
    Mica (PlateY0 - 2, 9.9, 4.5)
    Mica (PlateY1 + 1.6, 9.9, 4.5)
    Rod (<-8.8, 1, 0>, <-8.8, PlateY1 + 3, 0>, 0.3)
    Rod (<8.8, 1, 0>, <8.8, PlateY1 + 3, 0>, 0.3)
    Rod (<0, PlateY1 + 1.6, 2.4>, <0, PlateY1 + 7, 2.4>, 0.2)
    Getter (<0, PlateY1 + 7.6, 2.4>, 2.6)
    rotate y * 0
}

// 6L6GC: a tall beam power tetrode in a straight bottle on an octal base.
#include "common.inc"

#declare PinLength = 10;
#declare TubeTop = 116;
Frame (-PinLength, TubeTop, 0.496, 0.546)

#declare Profile = ProfileSpline (array [9] {
    <16.0, 17>, <17.4, 24>, <17.8, 34>, <17.6, 80>, <17.2, 104>,
    <15.8, 110>, <11.0, 114.2>, <5.0, 115.6>, <0.0, TubeTop> })

#declare PrintText = "6L6GC";
#declare PrintY = 25;
#declare PrintHeight = 3.4;
Bulb (Profile, 0.8, 96, 1)
Base (15.2, 23, <0.030, 0.028, 0.028>, OctalPins (8.7, 1.2), PinLength, 4.4)

#declare PlateY0 = GlowY - 19;
#declare PlateY1 = GlowY + 19;
union {
    Press (20, PlateY0 - 6, 8, 7)
    HeatedMount (PlateY0, PlateY1, 10.0, 5.5, T_PlateGrey, 15.5, 7.5, 1, 3.0)
    Rod (<0, PlateY1 + 2, 4>, <0, PlateY1 + 20, 4>, 0.3)
    Getter (<0, PlateY1 + 21, 4>, 4.2)
    rotate y * 8
}

// 6SN7GT: an octal dual triode in a shouldered GT bottle; two triode
// sections side by side.
#include "common.inc"

#declare PinLength = 10;
#declare TubeTop = 102.5;
Frame (-PinLength, TubeTop, 0.505, 0.43)

#declare Profile = ProfileSpline (array [11] {
    <14.6, 17>, <15.6, 24>, <16.0, 40>, <16.0, 64>, <15.0, 71>, <13.2, 77>,
    <12.8, 84>, <12.8, 93>, <11.6, 98.5>, <6.5, 101.9>, <0.0, TubeTop> })

#declare PrintText = "6SN7GT";
#declare PrintY = 24.5;
#declare PrintHeight = 3.0;
Bulb (Profile, 0.8, 85, 1)
Base (15.0, 22, <0.030, 0.028, 0.028>, OctalPins (8.7, 1.2), PinLength, 4.4)

#declare PlateY0 = GlowY - 13;
#declare PlateY1 = GlowY + 13;
union {
    Press (20, PlateY0 - 6, 8, 8)
    TriodeSection (-6.6, PlateY0, PlateY1, 5.2, 4.2, T_PlateGrey, 1.8)
    TriodeSection (6.6, PlateY0, PlateY1, 5.2, 4.2, T_PlateGrey, 1.8)
    Mica (PlateY0 - 3, 15.0, 7)
    Mica (PlateY1 + 2.5, 14.0, 7)
    Rod (<-13.2, PlateY0 - 8, 0>, <-13.2, PlateY1 + 4, 0>, 0.45)
    Rod (<13.2, PlateY0 - 8, 0>, <13.2, PlateY1 + 4, 0>, 0.45)
    Rod (<0, PlateY1 + 2, 4>, <0, PlateY1 + 13, 4>, 0.3)
    Getter (<0, PlateY1 + 14, 4>, 4.0)
    rotate y * 0
}

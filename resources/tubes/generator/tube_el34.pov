// EL34: a tall straight-walled power pentode on an octal base.
#include "common.inc"

#declare PinLength = 10;
#declare TubeTop = 105;
Frame (-PinLength, TubeTop, 0.495, 0.43)

#declare Profile = ProfileSpline (array [9] {
    <15.4, 17>, <15.8, 26>, <16.0, 50>, <16.0, 88>, <15.6, 96>,
    <13.5, 101>, <9.5, 103.8>, <4.5, 104.8>, <0.0, TubeTop> })

#declare PrintText = "EL34";
#declare PrintY = 24.5;
#declare PrintHeight = 3.6;
Bulb (Profile, 0.8, 86, 1)
Base (15.0, 22, <0.030, 0.028, 0.028>, OctalPins (8.7, 1.2), PinLength, 4.4)

#declare PlateY0 = GlowY - 21;
#declare PlateY1 = GlowY + 21;
union {
    Press (20, PlateY0 - 6, 8, 7)
    HeatedMount (PlateY0, PlateY1, 9.5, 5.5, T_PlateBlack, 14.4, 7.5, 0, 3.2)
    Rod (<0, PlateY1 + 2, 4>, <0, PlateY1 + 12, 4>, 0.3)
    Getter (<0, PlateY1 + 13, 4>, 4.2)
    rotate y * 8
}

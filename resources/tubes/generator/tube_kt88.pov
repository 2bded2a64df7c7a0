// KT88: a beam power tetrode in the bulging "coke bottle" envelope on an
// octal base; large black plates with the beam plates along their edges.
#include "common.inc"

#declare PinLength = 10;
#declare TubeTop = 127.5;
Frame (-PinLength, TubeTop, 0.496, 0.531)

#declare Profile = ProfileSpline (array [12] {
    <17.0, 20>, <17.5, 28>, <21.0, 38>, <25.5, 50>, <26.0, 58>, <24.0, 71>,
    <20.0, 83>, <19.0, 92>, <19.0, 112>, <17.5, 121>, <11.0, 126>, <0.0, TubeTop> })

#declare PrintText = "KT88";
#declare PrintY = 27;
#declare PrintHeight = 3.8;
Bulb (Profile, 0.9, 106, 1)
Base (17.5, 24, <0.030, 0.028, 0.028>, OctalPins (8.7, 1.2), PinLength, 4.4)

#declare PlateY0 = GlowY - 22;
#declare PlateY1 = GlowY + 22;
union {
    Press (22, PlateY0 - 6, 9, 8)
    HeatedMount (PlateY0, PlateY1, 13.0, 6.5, T_PlateBlack, 18.5, 8.5, 1, 3.6)
    Rod (<0, PlateY1 + 2, 4>, <0, PlateY1 + 16, 4>, 0.3)
    Getter (<0, PlateY1 + 17, 4>, 4.6)
    rotate y * 10
}

// 2A3: a direct-heated power triode in an ST bulb on a four-pin base; two
// mesh plates side by side, each round its own M filament.
#include "common.inc"

#declare PinLength = 13;
#declare TubeTop = 135.5;
Frame (-PinLength, TubeTop, 0.507, 0.467)

#declare Profile = ProfileSpline (array [13] {
    <17.0, 24>, <17.0, 32>, <19.5, 40>, <25.0, 52>, <28.5, 66>, <28.6, 80>,
    <25.0, 94>, <19.0, 106>, <16.0, 116>, <15.0, 124>, <12.0, 131>,
    <6.0, 134.6>, <0.0, TubeTop> })

#declare PrintText = "2A3";
#declare PrintY = 31;
#declare PrintHeight = 4.0;
Bulb (Profile, 0.9, 118, 1)

#declare Pins = array [4] { <-6.2, 6.2, 2.0>, <6.2, 6.2, 2.0>, <-6.2, -6.2, 1.6>, <6.2, -6.2, 1.6> }
Base (19.5, 28, <0.085, 0.050, 0.030>, Pins, PinLength, 0)

#declare T_PlateMesh = T_Mesh (<0.30, 0.30, 0.31>, 1.3, 0.5)
#declare PlateY0 = GlowY - 19;
#declare PlateY1 = GlowY + 19;
union {
    Press (26, PlateY0 - 7, 10, 8)
    Mica (PlateY0 - 4, 20, 6.5)
    Mica (PlateY1 + 3, 19, 6.5)
    DirectSection (-8.2, PlateY0, PlateY1, 6.8, 4.6, T_PlateMesh, 0.4, 2.6)
    DirectSection (8.2, PlateY0, PlateY1, 6.8, 4.6, T_PlateMesh, 0.4, 2.6)
    Rod (<-17, PlateY0 - 11, 0>, <-17, PlateY1 + 8, 0>, 0.55)
    Rod (<17, PlateY0 - 11, 0>, <17, PlateY1 + 8, 0>, 0.55)
    Rod (<0, PlateY0 - 6, 0>, <0, PlateY1 + 5, 0>, 0.45)
    Getter (<0, PlateY1 + 16, 3>, 4.5)
    Rod (<0, PlateY1 + 3, 3>, <0, PlateY1 + 15, 3>, 0.3)
    rotate y * 0
}

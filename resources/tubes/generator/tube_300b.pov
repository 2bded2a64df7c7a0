// 300B: a large direct-heated power triode in a globe-shouldered ST bulb on
// a four-pin base; a mesh plate round an M filament.
#include "common.inc"

#declare PinLength = 13;
#declare TubeTop = 153;
Frame (-PinLength, TubeTop, 0.498, 0.587)

#declare Profile = ProfileSpline (array [14] {
    <19.0, 24>, <19.0, 34>, <20.5, 42>, <25.0, 52>, <29.0, 63>, <30.5, 74>,
    <29.8, 86>, <27.0, 98>, <22.5, 110>, <19.5, 122>, <18.4, 134>,
    <15.5, 145>, <8.5, 151.5>, <0.0, TubeTop> })

#declare PrintText = "300B";
#declare PrintY = 33;
#declare PrintHeight = 4.2;
Bulb (Profile, 0.9, 128, 1)

#declare Pins = array [4] { <-6.2, 6.2, 2.0>, <6.2, 6.2, 2.0>, <-6.2, -6.2, 1.6>, <6.2, -6.2, 1.6> }
Base (21.5, 30, <0.055, 0.040, 0.032>, Pins, PinLength, 0)

#declare T_PlateMesh = T_Mesh (<0.24, 0.24, 0.25>, 1.5, 0.5)
#declare PlateY0 = GlowY - 24;
#declare PlateY1 = GlowY + 24;
union {
    Press (26, PlateY0 - 8, 11, 9)
    Mica (PlateY0 - 4, 19, 7)
    Mica (PlateY1 + 3, 17, 7)
    DirectSection (0, PlateY0, PlateY1, 12.5, 5.5, T_PlateMesh, 0.5, 4)
    Rod (<-16, PlateY0 - 12, 0>, <-16, PlateY1 + 9, 0>, 0.55)
    Rod (<16, PlateY0 - 12, 0>, <16, PlateY1 + 9, 0>, 0.55)
    Rod (<-9, PlateY0 - 6, 0>, <-9, PlateY1 + 5, 0>, 0.35)
    Rod (<9, PlateY0 - 6, 0>, <9, PlateY1 + 5, 0>, 0.35)
    Getter (<0, PlateY1 + 14, 3>, 4.5)
    Rod (<0, PlateY1 + 3, 3>, <0, PlateY1 + 13, 3>, 0.3)
    rotate y * 18
}

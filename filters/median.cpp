// median: sprinkles noise over the grey picture at the first key, then runs a
// median pass per key: "1" narrower, "2" wider, "3" radius 0, Esc ends.
// keys: 1 2 3 Esc any
#include "filters/grey.h"
#include "filters/noise.h"
#include "filters/passes.h"
#include "platform/pc.h"
#include "video/video.h"

void pc::ProgramMain() {
    LoadGreyImage();
    pc::WaitForKey();  // only starts the noise, even Esc
    pc::SeedRandomFromClock();
    AddNoise();
    for (uint8_t key = pc::WaitForKey(); key != 27; key = pc::WaitForKey()) {
        ChangeRadius(key, 0);
        MedianPass();
    }
    SetVideoMode(0x03);
}

/*
 * Runs the caller's drawing between two mode sets; a failed first set ends the program before
 * draw().
 */
#include "demos/mode_frame.h"

#include "platform/pc.h"

void RunModeDemo(bool (*set_mode)(uint16_t), uint16_t mode, void (*draw)()) {
    if (!set_mode(mode)) {
        pc::WriteLine("video mode error");
        pc::EndProgram(0);
    }
    draw();
    pc::WaitForKey();
    set_mode(0x03);
    pc::EndProgram(0);
}

// The frame of the video mode demos: set the mode or say why not, draw, one
// key, text mode. Each demo passes the mode set of the unit it links (the video
// unit or chipvideo) and its drawing.
#pragma once

#include <cstdint>

// set_mode(mode) false: "video mode error" and CR LF on the console, nothing
// drawn, no key read. Otherwise draw(), one key read and dropped,
// set_mode(3) with its result ignored. Ends the program with exit code 0.
[[noreturn]] void RunModeDemo(bool (*set_mode)(uint16_t), uint16_t mode, void (*draw)());

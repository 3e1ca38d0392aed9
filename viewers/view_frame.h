// The frame the header-driven viewers share: ICE2.BMP in the current folder,
// its two headers with the signature test, the palette by one of the
// placements, centring on the screen of the mode in force, and the stored
// rows drawn bottom row first (top row first for top-down files).
#pragma once

#include <cstdint>

#include "bmp/bmp.h"

inline constexpr char kPictureName[] = "ICE2.BMP";

// Unit state, all zero at program start.
extern BITMAPFILEHEADER FileHeader;
extern BITMAPINFOHEADER InfoHeader;
extern RGBQUAD PaletteQuad;  // receives each stored palette entry in turn
extern uint16_t Colours;
extern uint16_t Left, Top;   // the picture's top-left corner on the screen

// Opens ICE2.BMP (a failure is the open's run-time error) and reads the file
// header; when its signature holds, the info header too. False: bad signature,
// nothing more read.
bool ReadHeaders();

// The unit's state (the frame's and the RLE8 decoder's) as at program start,
// for a program run again in the same process (the fuzz targets).
void ResetViewerFrame();

// One stored entry with one ReadBlock of 4 bytes.
void ReadPaletteEntry(RGBQUAD& entry);
// The three placements: from bfOffBits - 4 x colour count; from offset 54
// counted; 256 from offset 54. The pixels follow the last entry read.
void LoadPaletteByOffBits();
void LoadPaletteCounted();
void LoadPaletteFixed();

// Left and Top from the mode's XResolution and YResolution.
void CentrePicture();

// The stored rows as Left, Top and the headers place them, one byte a pixel:
// straight into the mode 13h screen at A000h, or through PutPixel.
void DrawRowsStraight();
void DrawRowsWithPutPixel();

// Waits for one key, then text mode 3.
void WaitAndLeaveGraphics();

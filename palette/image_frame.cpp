/*
 * Shows a fixed-layout picture while reading it once from front to back: palette first, then
 * pixels, drawn as they arrive. Both frames share the loading and drawing templates and differ in
 * the action run after each pixel, which does nothing or raises a palette entry's count. The input
 * is one shared buffer, so palette and pixels must be read in file order.
 */
#include "palette/image_frame.h"

#include "bufread/bufread.h"
#include "platform/exit_codes.h"
#include "platform/pc.h"
#include "video/video.h"

namespace {

template <bool kCounting>
void OpenAndLoadPalette(PaletteEntryOf<kCounting> (&table)[256], const FrameForm& form) {
    if (pc::ArgumentCount() != 1) pc::EndProgram(pc::kWrongArgumentCountExitCode);
    if (!OpenInput(pc::Argument(1))) pc::EndProgram(pc::kCannotOpenExitCode);
    // The mode is set only once the file is open, so a wrong argument or file ends the program
    // before the screen changes.
    if (!SetVideoMode(form.mode)) pc::EndProgram(pc::kNoVideoModeExitCode);
    SeekInput(kFixedPaletteOffset);
    pc::PortOut(pc::kDacWriteIndexPort, 0);
    for (auto& entry : table) {
        // The file stores blue first while the DAC takes red first, so the entry is read whole
        // before anything is sent.
        entry.Blue = ReadByte();
        entry.Green = ReadByte();
        entry.Red = ReadByte();
        ReadByte();  // reserved
        if (form.load_dac) {
            // DAC components are 6-bit: file bytes shift right by 2
            pc::PortOut(pc::kDacDataPort, entry.Red / 4);
            pc::PortOut(pc::kDacDataPort, entry.Green / 4);
            pc::PortOut(pc::kDacDataPort, entry.Blue / 4);
        }
        // Only the counting entry has this field, so the test must be made at compile time.
        if constexpr (kCounting) entry.UseCount = 0;
    }
}

// Rows bottom first; per_pixel runs after each pixel is drawn.
template <class PerPixel>
void DrawPixels(const FrameForm& form, PerPixel per_pixel) {
    if (form.draw_run) {
        for (int y = kFixedHeight - 1; y >= 0; --y) {
            for (int x = 0; x < kFixedWidth;) {
                if (BufferIndex == kInputBlockBytes) RefillInput();  // where ReadByte would
                const int held = kInputBlockBytes - BufferIndex;
                // A run ends at the row's end or the block's, whichever comes first. With 100
                // bytes held at x = 0, 100 pixels are drawn, the block is refilled and the next
                // run starts at x = 100.
                const int count = kFixedWidth - x < held ? kFixedWidth - x : held;
                const uint8_t* indices = InputBuffer + BufferIndex;
                // The run is marked as read before it is drawn, but its bytes stay in place until
                // the next refill, after per_pixel has seen them.
                BufferIndex = static_cast<uint16_t>(BufferIndex + count);
                form.draw_run(static_cast<int16_t>(x), static_cast<int16_t>(y), indices, static_cast<uint16_t>(count));
                for (int i = 0; i < count; ++i) per_pixel(indices[i]);
                x += count;
            }
        }
        return;
    }
    for (int y = kFixedHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kFixedWidth; ++x) {
            const uint8_t p = ReadByte();
            if (form.draw_pixel) {
                form.draw_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), p);
            } else {
                PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), p);
            }
            per_pixel(p);
        }
    }
}

}  // namespace

void RunFrame(PaletteEntry (&table)[256], const FrameForm& form) {
    OpenAndLoadPalette(table, form);
    DrawPixels(form, [](uint8_t) {});
    CloseInput();
}

void RunFrame(CountingPaletteEntry (&table)[256], PixelCount count, const FrameForm& form) {
    OpenAndLoadPalette(table, form);
    if (count == PixelCount::ByLuminance) {
        // The same Luminance every time for an entry: work it out once per entry.
        uint8_t luminance[256];
        // This needs the palette already loaded, so it stands between the two shared steps.
        for (int i = 0; i < 256; ++i) luminance[i] = Luminance(table[i]);
        DrawPixels(form, [&](uint8_t p) { ++table[luminance[p]].UseCount; });
    } else if (count == PixelCount::ByIndex) {
        // A count cannot overflow: even a picture of one colour gives 64 000, which fits in 16
        // bits.
        DrawPixels(form, [&](uint8_t p) { ++table[p].UseCount; });
    } else {
        DrawPixels(form, [](uint8_t) {});
    }
    CloseInput();
}

#include "palette/luminance.h"

#include "platform/real.h"

namespace {

const pc::Real kRedWeight = pc::Real::Literal("0.299");
const pc::Real kGreenWeight = pc::Real::Literal("0.587");
const pc::Real kBlueWeight = pc::Real::Literal("0.114");

}  // namespace

uint8_t Luminance(uint8_t red, uint8_t green, uint8_t blue) {
    const pc::Real b = kBlueWeight * pc::Real(uint32_t{blue});
    const pc::Real g = kGreenWeight * pc::Real(uint32_t{green});
    const pc::Real r = kRedWeight * pc::Real(uint32_t{red});
    return static_cast<uint8_t>(pc::Round((r + g) + b));
}

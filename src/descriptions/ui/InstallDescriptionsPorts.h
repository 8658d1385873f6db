#pragma once

namespace vesk {

// Symbol names for the text descriptions, and the pin-punch pattern windows
// of the point objects editor and the paper-card entry.
void InstallDescriptionsPorts();

} // namespace vesk

#pragma once

#include <QString>

#include <cstdint>

class HidTransport;

// The USB debug adapter that powers the target.
namespace DebugAdapter {
constexpr uint16_t kVendorId = 0x0483;
constexpr uint16_t kProductId = 0x5750;
inline const QString kProductMark = QStringLiteral("QV-PIPE");
constexpr int kWriteTimeoutMs = 5000;
constexpr int kMaxReportBytes = 128;
} // namespace DebugAdapter

// Power choices of the debugging page's combo.
enum PowerChoice : int { Power3V3 = 0, Power5V0 = 1, PowerExternal = 2 };

// Finds the adapter (vendor 0x0483, product 0x5750, a product string that
// contains "QV-PIPE"; the first such one in enumeration order that opens and
// tells its output report length) and sends it the supply reports for
// "3.3V" (0) or "5.0V" (1): 47 00, then DE 80 04 00 00 F4 01, then the
// choice's voltage report, each as report id 0 + payload + zeros up to the
// output report length. Any other choice (external supply, or none selected)
// leaves the adapter alone: without a voltage there is nothing to program.
// Failures change nothing else; the result only tells the status line what
// happened: an adapter that is present but cannot be opened (on Linux, for
// lack of permission) is NotWritable.
// Blocks for up to three writes of up to 5 s each: call it off the
// user-interface thread.
enum class AdapterPower { Untouched, NotFound, NotWritable, Programmed };
AdapterPower ProgramAdapterPower(HidTransport &transport, int powerChoice);

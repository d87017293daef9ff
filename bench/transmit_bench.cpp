// What TransmitCommand adds to a raw SCardTransmit of the same READ BINARY,
// side by side through pcscd, vpcd and the virtual card. Run under
// devkit/services/with-pcscd.sh; the ratio and its verdict are printed at the end.
#include <PCSC/winscard.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include "card_access.h"
#include "card_context.h"
#include "goal.h"
#include "hex_transmit.h"
#include "testsupport.h"
#include "page_status.h"

using test_support::page;

namespace {

double g_raw = 0, g_ours = 0;  // summed over the interleaved runs

void connect() {
  (void)card_ConnectDriver();
  cardContext.ReaderName.set(vcard::testsupport::kReader0);
  const int64_t status = page(card_ConnectCard());
  if (status != 0) std::fprintf(stderr, "connect failed: %s\n", cardContext.strError.c_str());
}

void BM_RawSCardTransmit(benchmark::State& state) {
  const BYTE command[] = {0x00, 0xB0, 0x00, 0x00, 0x10};
  BYTE answer[272];
  SCARD_IO_REQUEST header{SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)};
  for (auto _ : state) {
    DWORD length = sizeof answer;
    if (SCardTransmit(cardContext.hCard1, &header, command, sizeof command, nullptr, answer, &length) != SCARD_S_SUCCESS)
      state.SkipWithError("SCardTransmit failed");
    benchmark::DoNotOptimize(answer);
  }
}

void BM_TransmitCommand(benchmark::State& state) {
  for (auto _ : state) {
    const CardResponse response = TransmitCommand("00", "B0", "00", "00", nullptr, nullptr, "10");
    if (!response.ok()) state.SkipWithError("TransmitCommand failed");
    benchmark::DoNotOptimize(response.data().data());
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour codes only for a terminal, not into a file or a pipe.
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) == 1 ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_name.function_name == "BM_RawSCardTransmit") g_raw += run.GetAdjustedRealTime();
      if (run.run_name.function_name == "BM_TransmitCommand") g_ours += run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

// Interleaved, so that drift of the machine's load hits both alike.
BENCHMARK(BM_RawSCardTransmit)->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransmitCommand)->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSCardTransmit)->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransmitCommand)->MinTime(2.0)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (!vcard::testsupport::readerListed(vcard::testsupport::kReader0)) {
    std::fprintf(stderr, "no pcscd with the virtual readers: run under devkit/services/with-pcscd.sh\n");
    return 2;
  }
  vcard::testsupport::TestCard card("default");
  if (!card.insert()) return 2;
  connect();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  (void)card_DisconnectCard();
  (void)card_DisconnectDriver();
  if (g_raw <= 0 || g_ours <= 0) return 2;
  std::printf("TransmitCommand %.1f us a call, raw SCardTransmit %.1f us a call\n", g_ours / 2, g_raw / 2);
  bench::Goals goals;
  goals.under("TransmitCommand / raw SCardTransmit", g_ours / g_raw, 1.05, "");
  return goals.exitStatus();
}

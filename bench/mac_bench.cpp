// The MAC of the longest text its buffers take (10,224 characters), through
// mac::selfMac itself: padding, ECB under the session key's schedule, hex output.
#include <benchmark/benchmark.h>

#include <string>

#include "Rijndael.h"
#include "card_operations.h"

static void BM_SelfMAC(benchmark::State& state) {
  CRijndael key("ATM0123456789ABC", "0000000000000000", 16, 16);
  const std::string text(static_cast<std::size_t>(state.range(0)), '7');
  for (auto _ : state) {
    std::optional<std::string> mac = mac::selfMac(key, text.c_str());
    benchmark::DoNotOptimize(mac);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SelfMAC)->Arg(176)->Arg(1023)->Arg(10224)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

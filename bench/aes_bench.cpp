// Our ECB encryption against OpenSSL's AES-128-ECB on the same data, and the
// MAC's use: text padded to a whole number of blocks, then ECB.
#include "Rijndael.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// 16 * 1024 bytes are 1024 whole 16-byte blocks, so neither cipher has a partial block to deal
// with.
constexpr std::size_t kBufferBytes = 16 * 1024;
constexpr std::size_t kMacText = 10224;
// 10240 - 10224 = 16, so padding adds one full block here and the cipher runs over 640 blocks, not
// 639.
constexpr std::size_t kMacBuffer = 10240;

const char kKey[] = "0123456789ABCDEF";
const char kChain[] = "FEDCBA9876543210";

void BM_Rijndael_Ecb16K(benchmark::State& state)
{
    // Built outside the loop, so construction stays out of the figure, as the OpenSSL context's
    // setup does below.
    CRijndael aes(kKey, kChain, 16, 16);
    std::string in(kBufferBytes, 'a');
    std::string out(kBufferBytes, '\0');
    for (auto _ : state) {
        aes.Encrypt(in.data(), out.data(), in.size(), RijndaelECB);
        // Nothing reads out afterwards; these two calls make the compiler treat it as used, so the
        // encryption can't be dropped as dead work.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBufferBytes));
}
BENCHMARK(BM_Rijndael_Ecb16K);

void BM_OpenSsl_Aes128Ecb16K(benchmark::State& state)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(kKey), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    std::string in(kBufferBytes, 'a');
    std::string out(kBufferBytes, '\0');
    for (auto _ : state) {
        int len = 0;
        // ECB carries nothing from block to block and the input is whole blocks, so one context
        // serves every iteration with no final call or reset.
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                          reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBufferBytes));
}
BENCHMARK(BM_OpenSsl_Aes128Ecb16K);

// The MAC's largest text: copied into its fixed buffer, padded with '0'
// characters to a whole number of blocks, encrypted in ECB.
void BM_Rijndael_MacText10224(benchmark::State& state)
{
    CRijndael aes(kKey, kChain, 16, 16);
    const std::string text(kMacText, 'T');
    char padded[kMacBuffer];
    char cipher[kMacBuffer];
    for (auto _ : state) {
        std::memcpy(padded, text.data(), text.size());
        // Copy and fill sit inside the loop, so their time counts along with the encryption.
        std::memset(padded + text.size(), '0', kMacBuffer - text.size());
        aes.Encrypt(padded, cipher, kMacBuffer, RijndaelECB);
        benchmark::DoNotOptimize(cipher);
        benchmark::ClobberMemory();
    }
    // Throughput counts the 10240 bytes encrypted, padding included, not the 10224 of text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMacBuffer));
}
BENCHMARK(BM_Rijndael_MacText10224);

} // namespace

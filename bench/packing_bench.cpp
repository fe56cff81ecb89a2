// Throughput of the nibble packing: packing and unpacking a dia text in memory, and the file
// forms (text file in, packed file out and back) on a scratch folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/fs/file.h"
#include "scratch_folder.h"
#include "platform/sys/message_box.h"
#include "storage/container.h"
#include "storage/packing.h"

namespace {

// A text shaped like a dia file: mostly right-aligned numbers and commas, a name per row.
// kanjiShare of 0..100 sets how many rows carry double-byte names (every byte of them escaped).
std::string MakeDiaText(std::size_t bytes, int kanjiShare) {
    std::string text = "#rail.csv\n";
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    char row[256];
    const char* names[] = {"東京", "表示", "大阪", "ソフト"};
    for (int i = 1; text.size() < bytes; ++i) {
        const char* name = static_cast<int>(next() % 100) < kanjiShare ? names[next() % 4] : "up";
        std::snprintf(row, sizeof row, "%5d,%3u,%3u,%4u,%5u,%5d,%5d,%3u,%4u,%6u,%6u,%s,\n", i, next() % 128,
                      next() % 256, next() % 1000, next() % 20000, i + 1, i - 1, next() % 3, next() % 50,
                      next() % 60000, next() % 60000, name);
        text += row;
    }
    return text;
}

void BM_Pack(benchmark::State& state) {
    std::string text = MakeDiaText(4 << 20, static_cast<int>(state.range(0)));
    std::string packed;
    for (auto _ : state) {
        storage::PackNibbles(text.data(), text.size(), packed);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(text.size());
}
BENCHMARK(BM_Pack)->Arg(0)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// Bytes processed counts the unpacked text, so both directions compare on the same scale.
void BM_Unpack(benchmark::State& state) {
    std::string text = MakeDiaText(4 << 20, static_cast<int>(state.range(0)));
    std::string packed = storage::PackNibbles(text), out;
    for (auto _ : state) {
        storage::UnpackNibbles(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Unpack)->Arg(0)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// The file forms as a save and a load use them: text file with CR LF to packed file, and back.
class FileForms : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        scratch_ = std::make_unique<bench::ScratchFolder>("bench");
        if (!scratch_->Ok()) std::abort();
        dir_ = scratch_->Path();
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned) { return plat::IDOK; });
        text_ = MakeDiaText(4 << 20, 20);
        std::FILE* f = plat::FOpen((dir_ + "in.kqp").c_str(), "w");
        std::fwrite(text_.data(), 1, text_.size(), f);
        std::fclose(f);
        if (!storage::PackNibbleText((dir_ + "in.kqp").c_str(), (dir_ + "in.kqb").c_str(), nullptr)) std::abort();
    }
    void TearDown(const benchmark::State&) override {
        plat::SetMessageBoxHandler(nullptr);
        scratch_.reset();
    }
    std::unique_ptr<bench::ScratchFolder> scratch_;
    std::string dir_, text_;
};

BENCHMARK_DEFINE_F(FileForms, PackFile)(benchmark::State& state) {
    for (auto _ : state)
        if (!storage::PackNibbleText((dir_ + "in.kqp").c_str(), (dir_ + "out.kqb").c_str(), nullptr))
            state.SkipWithError("pack failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text_.size()));
}
BENCHMARK_REGISTER_F(FileForms, PackFile)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(FileForms, UnpackFile)(benchmark::State& state) {
    for (auto _ : state)
        if (!storage::UnpackNibbleText((dir_ + "in.kqb").c_str(), (dir_ + "out.kqp").c_str(), nullptr))
            state.SkipWithError("unpack failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text_.size()));
}
BENCHMARK_REGISTER_F(FileForms, UnpackFile)->Unit(benchmark::kMillisecond);

// Unpack and split into section files, the first steps of every load.
BENCHMARK_DEFINE_F(FileForms, UnpackAndSplit)(benchmark::State& state) {
    char header[storage::kPathSize];
    for (auto _ : state) {
        if (!storage::UnpackNibbleText((dir_ + "in.kqb").c_str(), (dir_ + "temp.kqp").c_str(), nullptr) ||
            !storage::SplitSectionedFileInto(dir_.c_str(), (dir_ + "temp.kqp").c_str(), header, "", nullptr))
            state.SkipWithError("load steps failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text_.size()));
}
BENCHMARK_REGISTER_F(FileForms, UnpackAndSplit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

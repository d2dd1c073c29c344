// What a bridge call's text costs in the web process, split into the
// engine's part and ours, at the bridge benchmark's payload sizes. No page
// and no display: a bare JavaScriptCore context (and its GLib side's own).
//
//   build-release/bench/bench_engine_strings [--benchmark_repetitions=5]
//
// A call's parameters: the page's string is read as UTF-16 (ReadPageString;
// a page's text is most often one byte per character, which the engine
// widens, against two-byte text that it hands out as it is), then written as
// a JSON literal in UTF-8 (WriteJsonLiteral). An answer: its UTF-8 is checked
// and converted (ReadAnswer), then made a script string (MakeAnswerString;
// MakeAnswerString_OneByte: an ASCII answer as a one-byte string made on the
// engine's GLib side, with nothing converted first, which the bridge does
// not use: see bench/README.md). Each loop's strings are garbage at once, so
// the collector's work for them is part of the figure.
// The other ways the engine offers to read or make a string are measured
// alongside, to show why they are not used.
#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>
#include <jsc/jsc.h>

#include <string>

#include "base/string_util.h"

namespace {

// One context for the whole run, as a page's is for its life.
JSGlobalContextRef Context() {
  static JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
  return context;
}

// A script string of n characters, one byte each (as a page's own ASCII
// text is held) or two.
JSValueRef PageString(size_t n, bool two_byte) {
  const std::string code = std::string(two_byte ? "'\\u0100'" : "'x'") + ".repeat(" + std::to_string(n) + ")";
  JSStringRef script = JSStringCreateWithUTF8CString(code.c_str());
  JSValueRef value = JSEvaluateScript(Context(), script, nullptr, nullptr, 1, nullptr);
  JSStringRelease(script);
  JSValueProtect(Context(), value);
  return value;
}

void ReadPageString(benchmark::State& state, bool two_byte) {
  JSValueRef value = PageString(state.range(0), two_byte);
  for (auto _ : state) {
    JSStringRef string = JSValueToStringCopy(Context(), value, nullptr);
    benchmark::DoNotOptimize(JSStringGetCharactersPtr(string));
    JSStringRelease(string);
  }
  JSValueUnprotect(Context(), value);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
void BM_ReadPageString_OneByte(benchmark::State& state) { ReadPageString(state, false); }
void BM_ReadPageString_TwoByte(benchmark::State& state) { ReadPageString(state, true); }

// The engine's own conversion to UTF-8, instead of the UTF-16 and ours.
void BM_ReadPageString_EngineUTF8(benchmark::State& state) {
  JSValueRef value = PageString(state.range(0), false);
  std::string buffer(state.range(0) * 3 + 1, '\0');
  for (auto _ : state) {
    JSStringRef string = JSValueToStringCopy(Context(), value, nullptr);
    benchmark::DoNotOptimize(JSStringGetUTF8CString(string, buffer.data(), buffer.size()));
    JSStringRelease(string);
  }
  JSValueUnprotect(Context(), value);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_WriteJsonLiteral(benchmark::State& state) {
  const std::u16string text(state.range(0), u'x');
  for (auto _ : state)
    benchmark::DoNotOptimize(base::UTF16ToJsonStringUTF8(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The checks and conversion an answer's text goes through before the engine.
void BM_ReadAnswer(benchmark::State& state) {
  std::string answer(state.range(0), 'x');
  answer.front() = answer.back() = '"';
  std::u16string buffer(answer.size(), u'\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(base::IsValidUTF8(answer));
    benchmark::DoNotOptimize(base::IsPlainJsonString(answer));
    benchmark::DoNotOptimize(base::UTF8ToUTF16(answer, buffer.data()));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_MakeAnswerString(benchmark::State& state) {
  const std::u16string text(state.range(0), u'x');
  for (auto _ : state) {
    JSStringRef string = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.data()), text.size());
    benchmark::DoNotOptimize(JSValueMakeString(Context(), string));
    JSStringRelease(string);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The engine's own conversion from UTF-8 (a one-byte string when the text
// is ASCII), instead of ours to UTF-16.
void BM_MakeAnswerString_EngineUTF8(benchmark::State& state) {
  const std::string text(state.range(0), 'x');
  for (auto _ : state) {
    JSStringRef string = JSStringCreateWithUTF8CString(text.c_str());
    benchmark::DoNotOptimize(JSValueMakeString(Context(), string));
    JSStringRelease(string);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_MakeAnswerString_OneByte(benchmark::State& state) {
  static JSCContext* jsc = jsc_context_new();
  const std::string text(state.range(0), 'x');
  for (auto _ : state) {
    GBytes* bytes = g_bytes_new_static(text.data(), text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(jsc, bytes);
    g_bytes_unref(bytes);
    benchmark::DoNotOptimize(value);
    g_object_unref(value);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(16)->Arg(1024)->Arg(64 * 1024); }

BENCHMARK(BM_ReadPageString_OneByte)->Apply(Sizes);
BENCHMARK(BM_ReadPageString_TwoByte)->Apply(Sizes);
BENCHMARK(BM_ReadPageString_EngineUTF8)->Apply(Sizes);
BENCHMARK(BM_WriteJsonLiteral)->Apply(Sizes);
BENCHMARK(BM_ReadAnswer)->Apply(Sizes);
BENCHMARK(BM_MakeAnswerString)->Apply(Sizes);
BENCHMARK(BM_MakeAnswerString_EngineUTF8)->Apply(Sizes);
BENCHMARK(BM_MakeAnswerString_OneByte)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();

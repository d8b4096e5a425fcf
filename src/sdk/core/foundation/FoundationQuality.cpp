/*
 * Picks a default render quality from the device's processor, memory and graphics, and keeps a
 * code that tells which checks led to it. Judge runs the checks in order: too few processors or
 * little memory ends it at low quality, and otherwise the clock speed sets a level that
 * JudgeGraphics can only lower. GetDefaultQuality stores the code in an atomic, so
 * DefaultQualityCheckCode reads 0 until it has run once.
 */
#include "sdk/core/foundation/Foundation.h"

#include "platform/engine/SystemInfo.h"

#include <algorithm>
#include <atomic>

namespace NYX {
namespace {

using RenderQuality = Foundation::RenderQuality;

// The check code: one of the four processor classes, and any of the bits. Analytics reads it.
constexpr uint32_t FewProcessors = 1;
constexpr uint32_t SlowProcessor = 2;
constexpr uint32_t MediumProcessor = 3;
constexpr uint32_t FastProcessor = 4;
constexpr uint32_t UnknownMemory = 1U << 8;
constexpr uint32_t LittleMemory = 1U << 9;
// The penalty is at most 2, so it fills bits 16 and 17 and stays clear of the graphics memory bits
// from 20 up.
constexpr int GpuPenaltyShift = 16;
constexpr uint32_t LittleGpuMemory = 1U << 20;
constexpr uint32_t MediumGpuMemory = 1U << 21;

constexpr int MinProcessorCount = 4;
constexpr int SlowProcessorMHz = 1800;
constexpr int MediumProcessorMHz = 2200;
constexpr int LittleMemoryMB = 1000;
constexpr int LittleGpuMemoryMB = 512;
constexpr int MediumGpuMemoryMB = 1024;

// clang-format off
constexpr std::string_view WeakGpus[] = {
    "Adreno (TM) 418", "Adreno (TM) 420", "Adreno (TM) 430", "Adreno (TM) 508", "Adreno (TM) 509", "Adreno (TM) 510",
    "Adreno (TM) 512", "Adreno (TM) 610", "Adreno (TM) 612", "Adreno (TM) 615", "PowerVR Rogue GM9446", "Mali-G51",
    "Mali-G52 MC2", "Mali-G52 MP1", "Mali-G71 MP8", "Mali-G72 MP3", "Mali-T760 MP8", "Mali-T830 MP3", "Mali-T860 MP4",
    "Mali-T880 MP12"};
constexpr std::string_view VeryWeakGpus[] = {
    "Adreno (TM) 306", "Adreno (TM) 308", "Adreno (TM) 405", "Adreno (TM) 504", "Adreno (TM) 505", "Adreno (TM) 506",
    "Mali-450 MP4", "Mali-G71 MP1", "Mali-G71 MP2", "Mali-T604 MP4", "Mali-T628 MP4", "Mali-T628 MP6", "Mali-T720 MP1",
    "Mali-T720 MP2", "Mali-T760 MP2", "Mali-T760 MP4", "Mali-T760 MP6", "Mali-T830 MP1", "Mali-T830 MP2",
    "Mali-T860 MP2", "Mali-T880 MP2", "Mali-T880 MP4", "PowerVR Rogue G6200", "PowerVR Rogue GE8100",
    "PowerVR Rogue GE8320"};
// clang-format on

std::atomic<uint32_t> s_CheckCode = 0;

struct Verdict {
    RenderQuality Quality;
    uint32_t Code;
};

/// How many quality levels the graphics device costs.
int GpuPenalty(std::string_view name) {
    // Names are compared whole and by case, so a device reported with one character more costs
    // nothing.
    if (std::ranges::count(VeryWeakGpus, name) > 0) {
        return 2;
    }
    return std::ranges::count(WeakGpus, name) > 0 ? 1 : 0;
}

Verdict JudgeProcessor(int frequencyMHz) {
    // Both bounds belong to the lower class: 1800 MHz is still slow and 2200 MHz still medium.
    if (frequencyMHz <= SlowProcessorMHz) {
        return {RenderQuality::LowQuality, SlowProcessor};
    }
    return frequencyMHz <= MediumProcessorMHz ? Verdict{RenderQuality::MediumQuality, MediumProcessor}
                                              : Verdict{RenderQuality::HighQuality, FastProcessor};
}

Verdict JudgeGraphics(const Engine::SystemInfo& device, Verdict verdict) {
    const int penalty = GpuPenalty(device.GraphicsDeviceName);
    // Counts on the quality values rising by one per level; the clamp keeps a large penalty from
    // giving a negative value.
    const auto quality = static_cast<RenderQuality>(std::max(0, static_cast<int>(verdict.Quality) - penalty));
    const uint32_t code = verdict.Code | static_cast<uint32_t>(penalty) << GpuPenaltyShift;
    // Little graphics memory overrides the name: 512 MB gives low quality even without a penalty,
    // while 513 to 1024 MB caps the level at medium.
    if (device.GraphicsMemoryMB <= LittleGpuMemoryMB) {
        return {RenderQuality::LowQuality, code | LittleGpuMemory};
    }
    if (device.GraphicsMemoryMB <= MediumGpuMemoryMB) {
        return {std::min(quality, RenderQuality::MediumQuality), code | MediumGpuMemory};
    }
    return {quality, code};
}

Verdict Judge(const Engine::SystemInfo& device) {
    if (device.ProcessorCount < MinProcessorCount) {
        return {RenderQuality::LowQuality, FewProcessors};
    }
    Verdict verdict = JudgeProcessor(device.ProcessorFrequencyMHz);
    // An unknown size is noted in the code but does not lower the quality.
    if (const int64_t memory = Foundation::GetMemorySize(); memory <= 0) {
        verdict.Code |= UnknownMemory;
    } else if (memory <= LittleMemoryMB) {
        return {RenderQuality::LowQuality, verdict.Code | LittleMemory};
    }
    // A slow processor skips the graphics checks, so its code has no graphics bits. With 2400 MHz,
    // 2000 MB, a "Mali-G51" and 2048 MB of graphics memory, high drops one level and the code is 4
    // | 1 << 16 = 65540.
    return verdict.Quality == RenderQuality::LowQuality ? verdict : JudgeGraphics(device, verdict);
}

} // namespace

RenderQuality Foundation::GetDefaultQuality() {
    const Verdict verdict = Judge(Engine::SystemInfo::Get());
    s_CheckCode = verdict.Code;
    return verdict.Quality;
}

uint32_t Foundation::DefaultQualityCheckCode() {
    return s_CheckCode;
}

} // namespace NYX

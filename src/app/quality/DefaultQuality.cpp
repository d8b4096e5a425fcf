// The level that a device gets until its player chooses one.
#include "app/quality/GameQuality.h"

#include "app/device/PlatformUtil.h"
#include "platform/engine/SystemInfo.h"

#include <algorithm>
#include <span>

namespace KVN {
namespace {

using Level = GameQuality::RenderQuality;

// The check code: one of the four processor classes, and any of the bits.
constexpr uint32_t FewProcessors = 1;
constexpr uint32_t SlowProcessor = 2;
constexpr uint32_t MediumProcessor = 3;
constexpr uint32_t FastProcessor = 4;
// From here on the codes are separate bits that can be combined. The processor classes above are
// plain numbers, of which one is chosen: 1 and 2 combined would read as 3.
constexpr uint32_t UnknownMemory = 0x100;
constexpr uint32_t LittleMemory = 0x200;
// A listed chip's level is stored from bit 16 up. The next flag is bit 20, so the level's value
// must stay below 16.
constexpr int GpuLevelShift = 16;
constexpr uint32_t LittleGpuMemory = 0x100000;
constexpr uint32_t MediumGpuMemory = 0x200000;
constexpr uint32_t Pc = 0x2000000;

// clang-format off
constexpr std::string_view HighGpus[] = {
    "Mali-G76 MP14", "Mali-G76 MP12", "Mali-G76 MP10", "Mali-G76 MP5", "Mali-G76 MC4", "Mali-G72 MP18", "Mali-G72 MP12",
    "Mali-G72", "Mali-G71 MP20", "Mali-G68 MC5", "Mali-G68 MC4", "Mali-G68 MC2", "Mali-G68", "Mali-G57 MC6",
    "Mali-G57 MC5", "Mali-G57 MC4", "Mali-G57 MC3", "Mali-G57 MC2", "Mali-G57", "Mali-G52 MP6", "Mali-G52 MP4",
    "Adreno (TM) 644", "Adreno (TM) 642", "Adreno (TM) 642L", "Adreno (TM) 630", "Adreno (TM) 620", "Adreno (TM) 619",
    "Adreno (TM) 618", "Adreno (TM) 530"};
constexpr std::string_view MediumGpus[] = {
    "Adreno (TM) 619L", "Adreno (TM) 616", "Adreno (TM) 418", "Adreno (TM) 420", "Adreno (TM) 430", "Adreno (TM) 508",
    "Adreno (TM) 509", "Adreno (TM) 510", "Adreno (TM) 512", "Adreno (TM) 610", "Adreno (TM) 612", "Adreno (TM) 615",
    "PowerVR Rogue GM9446", "Mali-G52", "Mali-G52 MC2", "Mali-G52 MP1", "Mali-G52 MP2", "Mali-G51 MP4", "Mali-G51",
    "Mali-G71 MP8", "Mali-G71", "Mali-G72 MP3", "Mali-T760 MP8", "Mali-T830 MP3", "Mali-T860 MP4", "Mali-T880 MP12"};
constexpr std::string_view LowGpus[] = {
    "Adreno (TM) 306", "Adreno (TM) 308", "Adreno (TM) 405", "Adreno (TM) 504", "Adreno (TM) 505", "Adreno (TM) 506",
    "Mali-450 MP4", "Mali-G71 MP1", "Mali-G71 MP2", "Mali-T604 MP4", "Mali-T628 MP4", "Mali-T628 MP6", "Mali-T720 MP1",
    "Mali-T720 MP2", "Mali-T760 MP2", "Mali-T760 MP4", "Mali-T760 MP6", "Mali-T830 MP1", "Mali-T830 MP2",
    "Mali-T860 MP2", "Mali-T880 MP2", "Mali-T880 MP4", "PowerVR Rogue G6200", "PowerVR Rogue GE8100",
    "PowerVR Rogue GE8320", "PowerVR Rogue GE8322", "PowerVR Rogue GE8300"};
// clang-format on

constexpr std::pair<Level, std::span<const std::string_view>> GpuLevels[] = {
    {Level::HighQuality, HighGpus}, {Level::MediumQuality, MediumGpus}, {Level::LowQuality, LowGpus}};

constexpr int MinProcessorCount = 4;
constexpr int SlowProcessorMHz = 1800;
constexpr int MediumProcessorMHz = 2200;
constexpr float LittleMemoryMB = 1000;
constexpr int LittleGpuMemoryMB = 512;
constexpr int MediumGpuMemoryMB = 1024;

// The level reached so far, together with the reasons for it, as the judging functions pass it
// along.
struct Verdict {
    Level Quality = Level::VeryHighQuality;
    uint32_t Code = 0;

    // Can lower the level but never raise it, which relies on the enumerators ascending from low
    // to high quality. The reason is recorded even when the level was already low enough.
    void Limit(Level most, uint32_t reason) {
        Quality = std::min(Quality, most);
        Code |= reason;
    }
};

// The limits are inclusive: 1800 MHz is still slow and 2200 still medium. A frequency reported as
// 0 counts as slow.
Verdict JudgeProcessor(const Engine::SystemInfo& device) {
    if (device.ProcessorFrequencyMHz <= SlowProcessorMHz) {
        return {Level::LowQuality, SlowProcessor};
    }
    if (device.ProcessorFrequencyMHz <= MediumProcessorMHz) {
        return {Level::MediumQuality, MediumProcessor};
    }
    return {Level::VeryHighQuality, FastProcessor};
}

void JudgeMemory(Verdict& verdict) {
    // An unknown size, reported as -1, is only noted in the code and leaves the level alone.
    if (const float memory = PlatformUtil::GetTotalMemorySize(); memory <= 0) {
        verdict.Code |= UnknownMemory;
    } else if (memory <= LittleMemoryMB) {
        verdict.Limit(Level::LowQuality, LittleMemory);
    }
}

void JudgeGraphics(const Engine::SystemInfo& device, Verdict& verdict) {
    // A listed chip sets the level, even above what the processor suggests.
    for (const auto& [level, names] : GpuLevels) {
        // Names are compared whole, so "Adreno (TM) 619L" is medium although "Adreno (TM) 619" is
        // high. A new chip needs its exact name in just one list, as a later list would override
        // an earlier one.
        if (std::ranges::count(names, device.GraphicsDeviceName) > 0) {
            // The level is replaced, not limited, while the processor and memory bits stay in the
            // code.
            verdict = {level, verdict.Code | static_cast<uint32_t>(level) << GpuLevelShift};
        }
    }
    // Comes after the chip lists, so that little graphics memory also holds back a listed chip.
    if (device.GraphicsMemoryMB <= LittleGpuMemoryMB) {
        verdict.Limit(Level::LowQuality, LittleGpuMemory);
    } else if (device.GraphicsMemoryMB <= MediumGpuMemoryMB) {
        verdict.Limit(Level::MediumQuality, MediumGpuMemory);
    }
}

// Take four processors at 2000 MHz, 4000 MiB of memory, an "Adreno (TM) 630" and 1024 MB of
// graphics memory. The processor gives medium with code 3, the chip raises it to high and adds its
// level's bits, and the graphics memory limits it to medium again and adds 0x200000.
Verdict JudgeDevice() {
    if (PlatformUtil::IsPC()) {
        return {Level::VeryHighQuality, Pc};
    }
    const Engine::SystemInfo device = Engine::SystemInfo::Get();
    if (device.ProcessorCount < MinProcessorCount) {
        return {Level::LowQuality, FewProcessors};
    }
    Verdict verdict = JudgeProcessor(device);
    JudgeMemory(verdict);
    // A device that is already at the lowest verdict skips the graphics, so a listed chip cannot
    // lift it out of a slow processor or little memory.
    if (verdict.Quality != Level::LowQuality) {
        JudgeGraphics(device, verdict);
    }
    return verdict;
}

} // namespace

Level GameQuality::GetDefaultQualityEnum() {
    const Verdict verdict = JudgeDevice();
    // Each call judges the device afresh and overwrites the stored code, which therefore explains
    // the level returned last.
    DefaultQualityCheckCode = verdict.Code;
    return verdict.Quality;
}

} // namespace KVN

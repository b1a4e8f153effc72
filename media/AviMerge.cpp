/*
 * Joins one-stream AVI files into one. MergeAviFiles reads the first input's headers, and CMerger
 * writes a header from them with its sizes left at zero. CMerger then appends the frame chunks of
 * each matching input, copying whole runs of file bytes and collecting one idx1 entry per frame.
 * Finish writes the index and patches the sizes, counts and largest rates into the header.
 * RunMergeJob picks the segments that go before a recording, merges them under a temporary name
 * and renames the result over the recording; RepairCutRecording runs the same merge on a lone
 * unfinished file, and CAviMergeThread runs one job on its own thread.
 */
#include "media/AviMerge.h"

#include "base/PathJoin.h"
#include "base/ThreadName.h"
#include "files/OutputNames.h"
#include "media/AviInput.h"
#include "media/RiffFile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The key-frame flag of an idx1 entry; a frame whose input has no index entry for it gets this
// one.
constexpr uint32_t kKeyFrameFlag = 0x10;
// Everything in the merged file is addressed with 32-bit offsets.
constexpr uint64_t kMaxMergedBytes = 0xFFFFFFF0ull;

// One idx1 entry: the chunk id, its flags, the offset of its chunk header in the merged file, and
// the size of its data without the header or pad byte.
struct SIndexEntry {
    uint32_t id = 0;
    uint32_t flags = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// Writes one merged file in three steps that must come in this order: WriteHeader once,
// AppendFrames for each input, then Finish, which fills in what only the end of the copy knows.
class CMerger {
public:
    explicit CMerger(CRiffWriter& out) : m_out(out) {}

    bool WriteHeader(const SAviInput& first);
    // Appends the input's frames; false only when writing failed.
    bool AppendFrames(CRiffReader& file, const SAviInput& in, int& frames);
    bool Finish();
    int TotalFrames() const { return static_cast<int>(m_index.size()); }

private:
    CRiffWriter& m_out;
    std::vector<SIndexEntry> m_index;
    // The largest value among the inputs appended so far; Finish patches them into the main
    // header.
    uint32_t m_maxBytesPerSecond = 0;
    uint32_t m_suggestedBuffer = 0;
    // Position of the movi list's size field, which Finish patches.
    uint64_t m_moviSizeAt = 0;
};

// Lays the header out at fixed offsets so that Finish can patch fields there: 36 the bytes per
// second, 48 the total frames, 60 the suggested buffer and 140 the stream length. The stream
// format starts at 164, and p is the offset just past it. The JUNK chunk pads the header so that,
// for p up to 2048, frame data starts at 4096: a 48-byte format gives p 212 and junk 3864, JUNK
// ends at 4084, and LIST, its size and "movi" fill the next 12 bytes.
bool CMerger::WriteHeader(const SAviInput& first) {
    std::vector<uint8_t> format = first.format;
    const uint32_t formatSize = ReadLe32(format.data() + 4);
    // A short "WMV3" format gets the 54-byte block its decoders expect; the
    // chunk's size says so, so that the file stays a valid RIFF.
    if (first.handler == RiffCode("WMV3") && formatSize < 46) {
        format.resize(54, 0);
        WriteLe32(format.data() + 4, 46);
    } else if (format.size() % 2 != 0) {
        format.push_back(0); // RIFF pad byte
    }
    const uint32_t p = 164 + static_cast<uint32_t>(format.size());
    const uint32_t junk = p <= 2048 ? 4076 - p : 6120 - p;
    m_maxBytesPerSecond = first.maxBytesPerSecond;
    m_suggestedBuffer = first.suggestedBuffer;

    m_out.WriteCode("RIFF");
    m_out.WriteLe32(0); // patched
    m_out.WriteCode("AVI ");
    m_out.WriteCode("LIST");
    // The hdrl list runs from its "hdrl" code at offset 20 up to p; the strl list below runs from
    // its code at 96.
    m_out.WriteLe32(p - 20);
    m_out.WriteCode("hdrl");
    m_out.WriteCode("avih");
    m_out.WriteLe32(56);
    // The stream's scale is 1, so frameRate is frames per second and this is microseconds per
    // frame: 9 gives 111111, and a zero rate writes 0 instead of dividing.
    m_out.WriteLe32(first.frameRate ? 1000000 / first.frameRate : 0);
    m_out.WriteLe32(first.maxBytesPerSecond); // patched to the largest
    m_out.WriteLe32(1);                       // padding granularity
    m_out.WriteLe32(first.flags);
    m_out.WriteLe32(0); // total frames, patched
    m_out.WriteLe32(0); // initial frames
    m_out.WriteLe32(1); // streams
    m_out.WriteLe32(0); // suggested buffer size, patched
    m_out.WriteLe32(first.width);
    m_out.WriteLe32(first.height);
    m_out.WriteZeros(16);
    m_out.WriteCode("LIST");
    m_out.WriteLe32(p - 96);
    m_out.WriteCode("strl");
    m_out.WriteCode("strh");
    m_out.WriteLe32(56);
    m_out.WriteCode("vids");
    m_out.WriteLe32(first.handler);
    m_out.WriteLe32(0); // flags
    m_out.WriteLe32(0); // priority and language
    m_out.WriteLe32(0); // initial frames
    m_out.WriteLe32(1); // scale
    m_out.WriteLe32(first.frameRate);
    m_out.WriteLe32(0); // start
    m_out.WriteLe32(0); // length, patched
    m_out.WriteLe32(0); // suggested buffer size
    m_out.WriteLe32(10000);
    m_out.WriteLe32(0); // sample size
    m_out.WriteZeros(8);
    m_out.Write(format.data(), format.size());
    m_out.WriteCode("JUNK");
    m_out.WriteLe32(junk);
    m_out.WriteZeros(junk);
    m_out.WriteCode("LIST");
    // Remembered so that Finish can write the movi size, which counts the "movi" code and every
    // frame chunk.
    m_moviSizeAt = m_out.Position();
    m_out.WriteLe32(0); // patched
    return m_out.WriteCode("movi");
}

// Walks the input's movi list from its start and gives each frame chunk an index entry at the
// offset it will have in the output. An input whose movi list is not found adds nothing and still
// returns true. The walk stops at the first chunk that is neither a frame nor a dropped one, or
// that reaches past the input's RIFF end.
bool CMerger::AppendFrames(CRiffReader& file, const SAviInput& in, int& frames) {
    frames = 0;
    SMovie movie;
    if (!FindMovie(file, in, movie))
        return true;
    // Empty when the input has no index; every frame is then marked a key frame.
    const std::vector<uint32_t> flags = IndexFlags(file, in, movie);
    m_maxBytesPerSecond = std::max(m_maxBytesPerSecond, in.maxBytesPerSecond);
    m_suggestedBuffer = std::max(m_suggestedBuffer, in.suggestedBuffer);

    // Frame chunks that follow each other are copied as one run.
    uint64_t runStart = 0, runEnd = 0;
    // Copies the pending run [runStart, runEnd) of the input to the output and empties it; an
    // empty run succeeds without writing.
    auto flushRun = [&] {
        const bool ok =
            runEnd == runStart || m_out.CopyFromFile(file.Fd(), runStart, runEnd - runStart);
        runStart = runEnd = 0;
        return ok;
    };
    uint64_t pos = movie.begin;
    // leading is true only for the first chunk, so an ix00 chunk is dropped only there, while JUNK
    // chunks are dropped wherever they lie.
    for (bool leading = true; pos + 8 <= movie.end; leading = false) {
        const uint8_t* h = file.At(pos, 8);
        if (h == nullptr)
            break;
        const uint32_t id = ReadLe32(h);
        const uint32_t size = ReadLe32(h + 4);
        // Whole chunk length with its 8-byte header and the pad byte of an odd size: a size of 5
        // gives 14.
        const uint64_t length = 8 + uint64_t{size} + (size & 1);
        const bool skip =
            (leading && id == RiffCode("ix00")) || id == RiffCode("JUNK") || id == RiffCode("junk");
        // A chunk cut off by the end of the file (its writer died) ends the frames.
        if ((!skip && !IsFrameChunk(id)) || pos + length > in.riffEnd)
            break;
        // A dropped chunk breaks the run, so the bytes before it are copied first.
        if (skip) {
            if (!flushRun())
                return false;
            pos += length;
            continue;
        }
        // A gap after the run's end means the run cannot grow: it is copied, and a new one starts
        // here.
        if (runEnd != pos && !flushRun())
            return false;
        if (runEnd == runStart)
            runStart = runEnd = pos;
        // Where this chunk will land: the output's end plus the bytes of the run still waiting to
        // be copied.
        const uint64_t outAt = m_out.Position() + (runEnd - runStart);
        // The index holds 32-bit offsets; a chunk past the limit fails the whole merge rather than
        // being cut.
        if (outAt + length > kMaxMergedBytes)
            return false;
        // The input's own flag for the frame with this number, or a key frame when the input's
        // index is shorter or absent.
        const uint32_t flag =
            static_cast<std::size_t>(frames) < flags.size() ? flags[frames] : kKeyFrameFlag;
        m_index.push_back({id, flag, static_cast<uint32_t>(outAt), size});
        ++frames;
        runEnd = pos + length;
        pos += length;
    }
    // The last run is copied here, and its result is the method's.
    return flushRun();
}

// Writes idx1 right after the last frame chunk, then patches the header. framesEnd is taken first
// because it ends the movi list. The RIFF size is the file length less the 8 bytes of "RIFF" and
// its size field, and the total goes both into the main header and into the stream length. The
// writer's failure state is part of the result, so an earlier failed write also makes it false.
bool CMerger::Finish() {
    const uint64_t framesEnd = m_out.Position();
    m_out.WriteCode("idx1");
    m_out.WriteLe32(static_cast<uint32_t>(16 * m_index.size()));
    // All entries are built in one buffer and written with one call.
    std::vector<uint8_t> bytes(16 * m_index.size());
    for (std::size_t i = 0; i < m_index.size(); ++i) {
        uint8_t* e = bytes.data() + 16 * i;
        WriteLe32(e, m_index[i].id);
        WriteLe32(e + 4, m_index[i].flags);
        WriteLe32(e + 8, m_index[i].offset);
        WriteLe32(e + 12, m_index[i].size);
    }
    m_out.Write(bytes.data(), bytes.size());
    const uint64_t end = m_out.Position();
    // Past the limit, offsets and sizes no longer fit in their 32-bit fields.
    if (end > kMaxMergedBytes)
        return false;
    const auto total = static_cast<uint32_t>(m_index.size());
    return m_out.PatchLe32(4, static_cast<uint32_t>(end - 8)) &&
           m_out.PatchLe32(m_moviSizeAt, static_cast<uint32_t>(framesEnd - m_moviSizeAt - 4)) &&
           m_out.PatchLe32(36, m_maxBytesPerSecond) && m_out.PatchLe32(60, m_suggestedBuffer) &&
           m_out.PatchLe32(48, total) && m_out.PatchLe32(140, total) && !m_out.Failed();
}

// False when the file cannot be opened or its headers are not those of a readable input.
bool OpenInput(const std::string& path, CRiffReader& file, SAviInput& headers) {
    return file.Open(path) && ReadAviInput(file, headers);
}

} // namespace

// The merged file's temporary name beside the recording: B + "H." + E, B the
// name up to its first ".".
std::string MergedPathOf(const std::string& sourcePath) {
    // The dot is searched for only after the last slash, so dots in folder names don't count:
    // "/v/rec.avi" gives "/v/recH.avi", "/v/rec.1.avi" gives "/v/recH.1.avi", and "/v/rec" gives
    // "/v/recH.".
    const std::size_t slash = sourcePath.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = sourcePath.find('.', nameAt);
    if (dot == std::string::npos)
        return sourcePath + "H.";
    return sourcePath.substr(0, dot) + "H." + sourcePath.substr(dot + 1);
}

std::vector<std::string> MergeInputs(const SMergeJob& job) {
    std::vector<std::string> inputs;
    // Oldest first: preSeconds 3 with startTime T names the segments of T-3, T-2 and T-1; 0 or
    // less names none, leaving only the recording.
    for (int k = job.preSeconds; k >= 1; --k) {
        const auto moment = static_cast<std::time_t>(job.startTime - k);
        inputs.push_back(
            JoinPath(job.segmentFolder, SegmentFileName(job.slot, LocalStampOf(moment))));
    }
    inputs.push_back(job.sourcePath);
    return inputs;
}

bool MergeAviFiles(const std::vector<std::string>& inputs, const std::string& output,
                   SMergeStats* stats) {
    SMergeStats local;
    // Stats are optional; without them the results go to a local that is dropped.
    SMergeStats& result = stats ? *stats : local;
    result = {};
    result.included.assign(inputs.size(), false);
    CRiffReader firstFile;
    SAviInput first;
    // The first input is read twice: here for the headers that the merged header is built from and
    // every input must match, and again in the loop, where, like the others, it is left out if it
    // has more than one RIFF list.
    if (inputs.empty() || !OpenInput(inputs[0], firstFile, first))
        return false;
    CRiffWriter out;
    if (!out.Create(output))
        return false;
    CMerger merger(out);
    bool ok = merger.WriteHeader(first);
    // A failed append ends the loop, but Finish and Close still run, so the writer is closed
    // before the output is removed.
    for (std::size_t i = 0; ok && i < inputs.size(); ++i) {
        CRiffReader file;
        SAviInput headers;
        if (!OpenInput(inputs[i], file, headers) || headers.hasMore || !headers.SameStream(first))
            continue;
        int frames = 0;
        ok = merger.AppendFrames(file, headers, frames);
        // True also for an input whose movi list was not found and that gave no frames.
        result.included[i] = ok;
    }
    ok = merger.Finish() && ok;
    ok = out.Close() && ok;
    if (!ok) {
        ::unlink(output.c_str());
        // On failure the stats are cleared, and every input is marked as not included.
        result = {};
        result.included.assign(inputs.size(), false);
        return false;
    }
    result.frames = merger.TotalFrames();
    return true;
}

// Checks the recording, then the candidate segments in time order. A segment that cannot be opened
// (that second had none) is skipped; the first one that opens must be readable or the job fails;
// later unreadable ones are skipped. Segments are compared with the recording, so the merge's
// first input, a matching segment, already matches the recording.
EMergeOutcome RunMergeJob(const SMergeJob& job) {
    CRiffReader recordingFile;
    SAviInput recording;
    // A recording we cannot take whole is never replaced.
    if (!OpenInput(job.sourcePath, recordingFile, recording) || recording.hasMore)
        return EMergeOutcome::Failed;
    const std::vector<std::string> candidates = MergeInputs(job);
    std::vector<std::string> inputs;
    bool firstFound = false;
    // i + 1 stops before the last candidate, which is the recording itself.
    for (std::size_t i = 0; i + 1 < candidates.size(); ++i) {
        CRiffReader file;
        if (!file.Open(candidates[i]))
            continue;
        SAviInput headers;
        const bool readable = ReadAviInput(file, headers);
        if (!firstFound && !readable)
            return EMergeOutcome::Failed;
        firstFound = true;
        // Segments of another size or compressor (the settings changed) are
        // left out; the recording's stream is the one kept.
        if (readable && !headers.hasMore && headers.SameStream(recording))
            inputs.push_back(candidates[i]);
    }
    if (inputs.empty())
        return EMergeOutcome::NothingToMerge;
    inputs.push_back(job.sourcePath);
    const std::string merged = MergedPathOf(job.sourcePath);
    SMergeStats stats;
    if (!MergeAviFiles(inputs, merged, &stats))
        return EMergeOutcome::Failed;
    // A merged file without the recording's own frames would lose them, so it is removed instead
    // of renamed.
    if (!stats.included.back() || ::rename(merged.c_str(), job.sourcePath.c_str()) != 0) {
        ::unlink(merged.c_str());
        return EMergeOutcome::Failed;
    }
    return EMergeOutcome::Merged;
}

// True only for a readable single-RIFF file whose movi list is found and that IsUnfinished judges
// unfinished.
bool IsCutRecording(const std::string& path) {
    CRiffReader file;
    SAviInput headers;
    SMovie movie;
    return OpenInput(path, file, headers) && !headers.hasMore && FindMovie(file, headers, movie) &&
           IsUnfinished(file, headers, movie);
}

int RepairCutRecording(const std::string& path) {
    if (!IsCutRecording(path))
        return -1;
    // Taken before the rewrite, so the repaired file can get the old access and modification times
    // back.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0)
        return -1;
    const std::string repaired = MergedPathOf(path);
    SMergeStats stats;
    // A merge of the file alone: the same frames are copied, an index is built and the sizes are
    // written.
    if (!MergeAviFiles({path}, repaired, &stats))
        return -1;
    // The sweeps go by age: the file keeps the time it was recorded.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, repaired.c_str(), times, 0);
    if (::rename(repaired.c_str(), path.c_str()) != 0) {
        ::unlink(repaired.c_str());
        return -1;
    }
    return stats.frames;
}

// Any other category, including the empty one of a manual recording, gives 1.
int MergeResultCode(const std::string& category) {
    if (category == "period")
        return 2;
    if (category == "scheduler")
        return 3;
    if (category == "motion")
        return 4;
    return 1;
}

CAviMergeThread::CAviMergeThread(SMergeJob job, MergeEndedFn ended)
    : m_job(std::move(job)), m_ended(std::move(ended)) {}

// Waits for a running merge, because its thread uses this object's job and callback.
CAviMergeThread::~CAviMergeThread() {
    Join();
}

bool CAviMergeThread::Start() {
    try {
        // The thread reaches this object through the captured pointer, so the object must outlive
        // it, which the destructor's Join ensures.
        m_thread = std::thread([this] {
            // Slot 0 names the thread "cam1-merge".
            SetThreadName("cam" + std::to_string(m_job.slot + 1) + "-merge");
            const EMergeOutcome outcome = RunMergeJob(m_job);
            // NothingToMerge counts as success: the recording is left as it was.
            const bool ok = outcome != EMergeOutcome::Failed;
            // Marked before the report, so that its handler sees the merge over.
            m_finished.store(true);
            if (m_ended)
                m_ended(ok ? MergeResultCode(m_job.category) : 0, ok ? m_job.slot : 0);
        });
    } catch (const std::system_error&) {
        // Marked finished although nothing ran, so an owner polling Finished() can let it go.
        m_finished.store(true);
        return false;
    }
    return true;
}

// joinable is false after a join or when no thread was started, so a second Join does nothing.
void CAviMergeThread::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

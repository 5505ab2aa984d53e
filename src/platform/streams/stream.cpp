#include "platform/streams/stream.h"

namespace vyrdax {

uint64_t SeekTarget(int64_t offset, SeekOrigin origin, uint64_t position, uint64_t size) {
    const auto distance = static_cast<uint64_t>(offset);
    switch (origin) {
        case SeekOrigin::Start:
            return distance;
        case SeekOrigin::Current:
            return position + distance;
        case SeekOrigin::End:
            return size + distance;
    }
    return 0;
}

bool CopyStream(InputStream* input, OutputStream* output, CopySteps steps) {
    constexpr size_t kBlockSize = 32768;
    if (!input || !output) return false;
    if (steps.open_input && !input->Open()) return false;
    if (steps.open_output && !output->Open()) return false;

    Bytes block;
    for (uint64_t remaining = input->Available(); remaining != 0; remaining -= block.size()) {
        block.resize(std::min<uint64_t>(kBlockSize, remaining));
        if (!input->Read(block) || !output->Write(block)) return false;
    }
    // Closing would swallow the failure of the last buffered bytes.
    if (steps.close_output && !output->Flush()) return false;
    if (steps.close_input) input->Close();
    if (steps.close_output) output->Close();
    return true;
}

}  // namespace vyrdax

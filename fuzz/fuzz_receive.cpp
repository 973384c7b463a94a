// The receive path: arbitrary chunks into the data module in every run state, between
// arbitrary commands (each of which sets its expected reply), sometimes followed by the
// expected reply itself so that the reply paths are reached. Every move that an answer
// makes is held against a small reference of the answer rule (answer_reference.h), so
// that a stale, foreign or negative answer that is taken shows as a crash.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "answer_reference.h"
#include "app/flash_run.h"
#include "fuzz_input.h"
#include "protocol/datamod.h"
#include "support/direct_ui_thread.h"

namespace {

class TNoLog final : public zov::TLog {
  public:
    void LogLine(const std::string&) override {}
};

zov::TRecordList Records() {
    zov::TRecordList records(2);
    records[0].Key = 0x1234;
    records[0].RawBytes.assign(21, 0x5A);  // 16 data bytes
    records[1].Key = 0xFFFF;
    records[1].RawBytes.assign(261, 0xA5);  // 256 data bytes
    for (zov::TLDane& record : records) {
        record.Length = static_cast<std::uint16_t>(record.RawBytes.size());
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace zov;
    static const TRecordList records = Records();
    fuzz::TFuzzInput in(Data, Size);
    test::TDirectUiThread ui;
    TNoLog log;
    TFlashRun run(ui, "205", static_cast<std::int32_t>(records.size()));
    run.ClosePort = [] {};
    const std::uint32_t seed = static_cast<std::uint32_t>(in.Word()) << 16 | in.Word();
    TDataMod dataMod(ui, log, records, run, seed);
    // Every byte fed since the module's buffer was last empty: a superset of what it holds.
    std::vector<std::uint8_t> fed;
    // What each send left awaited, as the module said it right after the send.
    fuzz::TAwaited awaited;
    bool answeredSinceSend = false;

    const auto sent = [&] {
        answeredSinceSend = false;
        const std::vector<std::uint16_t> keys = dataMod.AwaitedKeys();
        const TDataMod::TExpected expected = dataMod.Expected();
        if (keys.size() == 1) {
            awaited.clear();
        }
        if (!keys.empty()) {
            awaited[keys.back()].assign(expected.Bytes.begin(),
                                        expected.Bytes.begin() + expected.Length);
        }
        std::erase_if(awaited, [&](const auto& entry) {
            return std::find(keys.begin(), keys.end(), entry.first) == keys.end();
        });
    };

    // Feeds a chunk and holds the move it caused, if any, against the answer rule.
    const auto feed = [&](const std::vector<std::uint8_t>& Chunk) {
        const TFlashState before = run.State();
        const TDataMod::TReplyKind kind = dataMod.Expected().Kind;
        fed.insert(fed.end(), Chunk.begin(), Chunk.end());
        dataMod.AcceptChunk(Chunk.data(), static_cast<std::int32_t>(Chunk.size()));
        const TFlashState after = run.State();
        if (after != before && fuzz::EnteredByAnswer(after)) {
            fuzz::Check(!answeredSinceSend);
            fuzz::Check(fuzz::AnswerMoves(kind, before, after));
            fuzz::Check(fuzz::HoldsAnswerFrame(fed, awaited));
            answeredSinceSend = true;
        }
        if (dataMod.RxCount() == 0) {
            fed.clear();
        }
    };

    while (!in.Empty()) {
        const std::uint8_t op = in.Byte();
        switch (op % 4) {
            case 0:
                run.SetState(static_cast<TFlashState>(in.Byte() % 26));
                break;
            case 1:
                switch (in.Byte() % 7) {
                    case 0:
                        dataMod.SendIdentify();
                        break;
                    case 1:
                        dataMod.SendLoaderEntry();
                        break;
                    case 2:
                        dataMod.SendErase(1 + in.Byte() % 2);
                        break;
                    case 3:
                        dataMod.SendWriteStart();
                        break;
                    case 4:
                        dataMod.SendRecord(in.Byte() % 2);
                        break;
                    case 5:
                        dataMod.SendEnd();
                        break;
                    default:
                        dataMod.SendFinalize();
                        break;
                }
                sent();
                break;
            case 2:
                feed(in.Bytes(in.Byte() * 8u));
                break;
            default: {
                // An answer frame: mostly one awaited now, sometimes another key with the
                // newest answer's bytes.
                std::vector<std::uint8_t> chunk = in.Bytes(in.Byte() % 16);
                const TDataMod::TExpected expected = dataMod.Expected();
                const std::uint8_t pick = in.Byte();
                std::vector<std::uint8_t> frame = fuzz::AnswerFrame(
                    in.Word(), {expected.Bytes.begin(), expected.Bytes.begin() + expected.Length});
                if (!awaited.empty() && pick % 4 != 0) {
                    const auto chosen = std::next(awaited.begin(), pick % awaited.size());
                    frame = fuzz::AnswerFrame(chosen->first, chosen->second);
                }
                chunk.insert(chunk.end(), frame.begin(), frame.end());
                feed(chunk);
                break;
            }
        }
        fuzz::Check(dataMod.RxCount() >= 0 && dataMod.RxCount() <= TDataMod::kRxBufferSize);
        fuzz::Check(static_cast<int>(run.State()) < 26);
        fuzz::Check(run.FRecordIndex.load() >= -1);
    }
    return 0;
}

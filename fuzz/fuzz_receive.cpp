// The receive path: arbitrary chunks into the data module in every run state, between
// arbitrary commands (each of which sets its expected reply), sometimes followed by the
// expected reply itself so that the reply paths are reached.
#include <cstdint>
#include <cstdlib>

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
                break;
            case 2: {
                const std::vector<std::uint8_t> chunk = in.Bytes(in.Byte() * 8u);
                dataMod.AcceptChunk(chunk.data(), static_cast<std::int32_t>(chunk.size()));
                break;
            }
            default: {
                std::vector<std::uint8_t> chunk = in.Bytes(in.Byte() % 16);
                const TDataMod::TExpected expected = dataMod.Expected();
                chunk.insert(chunk.end(),
                             {kScrambledSync, kScrambledSync, 0, in.Byte(), in.Byte()});
                chunk.insert(chunk.end(), expected.Bytes.begin(),
                             expected.Bytes.begin() + expected.Length);
                dataMod.AcceptChunk(chunk.data(), static_cast<std::int32_t>(chunk.size()));
                break;
            }
        }
        fuzz::Check(dataMod.RxCount() >= 0 && dataMod.RxCount() <= TDataMod::kRxBufferSize);
        fuzz::Check(static_cast<int>(run.State()) < 26);
        fuzz::Check(run.FRecordIndex.load() >= -1);
    }
    return 0;
}

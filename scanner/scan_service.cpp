/*
 * Runs the helper's request loop on top of a SANE session. ServeScanRequests loads the library,
 * reports readiness, then takes one request at a time and answers it from the session that Open
 * created. During a scan TSocketSink passes frames and bytes from the device to the socket and
 * tells the scan whether to stop. Outside a scan a device error becomes a Failed answer and the
 * loop goes on, whereas a malformed or misplaced message ends it.
 */
#include "scanner/scan_service.h"

#include <poll.h>

#include <memory>

#include "scanner/sane_library.h"
#include "scanner/sane_scanner.h"
#include "scanner/scan_protocol.h"

namespace {

// Exit statuses of the helper.
constexpr int kServed = 0;
constexpr int kNoLibrary = 1;
constexpr int kNotARequest = 2;

// Sends what the device delivers and looks for Cancel between reads; a socket that closed or
// brought anything else stops the scan as well.
class TSocketSink : public TSaneScanSink {
 public:
  TSocketSink(int socket, TScanPacketReader& reader) : socket_(socket), reader_(reader) {}

  void Frame(const SANE_Parameters& params) override { Send(TScanKind::Frame, EncodeParameters(params)); }

  void Data(const uint8_t* data, size_t size) override {
    Send(TScanKind::Data, std::string(reinterpret_cast<const char*>(data), size));
  }

  bool CancelRequested() override {
    pollfd p{socket_, POLLIN, 0};
    while (!stop_ && poll(&p, 1, 0) > 0) {
      // poll reports a closed socket as ready too, and Fill then returns false.
      if (!reader_.Fill(socket_)) stop_ = true;
      try {
        while (reader_.Next()) stop_ = true;
      } catch (const EScanProtocolError&) {
        stop_ = true;
      }
    }
    return stop_;
  }

 private:
  void Send(TScanKind kind, const std::string& body) {
    // A failed send raises nothing; it is remembered, and the next CancelRequested reports it.
    if (!SendScanPacket(socket_, kind, body)) stop_ = true;
  }

  int socket_;
  TScanPacketReader& reader_;
  bool stop_ = false;
};

// A request that needs a device may come before Open or after an Open that failed; the error
// raised here becomes a Failed answer.
TSaneSession& Opened(const std::unique_ptr<TSaneSession>& session) {
  if (!session) throw EScanError("スキャナーが開かれていません");
  return *session;
}

// A failed send needs no handling here: when Pikra has gone, the next receive returns nothing and
// the loop ends.
void Answer(int socket, TScanKind kind, const std::string& body = {}) { SendScanPacket(socket, kind, body); }

}  // namespace

int ServeScanRequests(int socket, const char* library) {
  const TSaneApi* api = LoadSaneApi(library);
  if (!api) {
    Answer(socket, TScanKind::Failed,
           TScanEncoder().Text(std::string("スキャナーのライブラリ (") + library + ") を読み込めません").body);
    return kNoLibrary;
  }
  Answer(socket, TScanKind::Ready);
  std::unique_ptr<TSaneSession> session;
  TScanPacketReader reader;
  for (bool scanned = false; !scanned;) {
    std::optional<TScanPacket> request;
    try {
      request = ReceiveScanPacket(socket, reader);
    } catch (const EScanProtocolError&) {
      return kNotARequest;
    }
    if (!request) break;
    TScanDecoder in(request->body);
    try {
      switch (request->kind) {
        case TScanKind::List: Answer(socket, TScanKind::Devices, EncodeDevices(SaneDeviceList(*api))); break;
        case TScanKind::Open: {
          std::string name = in.Text();
          // Assignment alone would build the new session while the old one still exists. If the
          // new one fails, no session is left.
          session.reset();
          session = std::make_unique<TSaneSession>(*api, name);
          Answer(socket, TScanKind::Done);
          break;
        }
        case TScanKind::GetSettings: Answer(socket, TScanKind::Settings, EncodeSettings(Opened(session).Settings())); break;
        case TScanKind::Apply:
          Opened(session).Apply(DecodeSettings(request->body));
          Answer(socket, TScanKind::Done);
          break;
        case TScanKind::SetOption: {
          std::string name = in.Text();
          std::string value = in.Text();
          Opened(session).SetOption(name, value);
          Answer(socket, TScanKind::Done);
          break;
        }
        case TScanKind::Scan: {
          TSaneSession& device = Opened(session);
          TSocketSink sink(socket, reader);
          try {
            Answer(socket, device.Scan(sink) ? TScanKind::End : TScanKind::Cancelled);
          } catch (const EScanError& e) {
            // Caught here and not by the outer handler, so that EndScan still runs and scanned is
            // set; otherwise the loop would wait for another request.
            Answer(socket, TScanKind::Failed, TScanEncoder().Text(e.what()).body);
          }
          device.EndScan();
          scanned = true;
          break;
        }
        default: return kNotARequest;
      }
    } catch (const EScanProtocolError&) {
      // This handler has to come before the next: EScanProtocolError derives from EScanError and
      // would otherwise be answered with Failed.
      return kNotARequest;
    } catch (const EScanError& e) {
      Answer(socket, TScanKind::Failed, TScanEncoder().Text(e.what()).body);
    }
  }
  // The session works through the library, so it goes before exit, after which SANE allows no
  // handle to be used.
  session.reset();
  api->exit();
  return kServed;
}

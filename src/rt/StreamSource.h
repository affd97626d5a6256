// Byte sources for the real-time programs: a file (plain or gzip), a TCP
// server, or an NTRIP caster, behind one interface that reads with a
// timeout so the owner's loop stays responsive.
//
//   ppprt::SourceOptions options;              // time-outs, back-off, GGA upload
//   auto source = ppprt::openSource("ntrip://user:pass@caster.example:2101/MOUNT", options);
//   uint8_t buffer[4096];
//   for (;;) {
//       const ppprt::ReadResult r = source->read(buffer, sizeof(buffer), 1000);
//       if (r.status == ppprt::ReadStatus::Data) framer.push(buffer, r.bytes);
//       else if (r.status == ppprt::ReadStatus::End) break;
//       else if (r.status == ppprt::ReadStatus::Error) { report(r.message); break; }
//   }
//
// Address forms:
//   PATH or file://PATH                    a file, gzip-compressed or not (seen from the content)
//   tcp://HOST:PORT                        raw bytes from a TCP server
//   ntrip://[USER:PASS@]HOST:PORT/MOUNT    NTRIP: sends an NTRIP 2 request and also accepts
//                                          an NTRIP 1 reply ("ICY 200 OK") from older casters
//   ntrip1://... / ntrip2://...            forces the NTRIP 1 or NTRIP 2 request
// HOST may be a name, an IPv4 address or a bracketed IPv6 address ([::1]).
// A malformed address throws SourceError; a file that cannot be opened throws
// pppio::ReadError. Network sources connect on the first read and reconnect
// on their own (see ReconnectPolicy).
#ifndef PPPRT_STREAMSOURCE_H
#define PPPRT_STREAMSOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace ppprt {

// A source address that cannot be used; the message quotes the address.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ReadStatus {
    Data,      // `bytes` bytes were stored
    Timeout,   // nothing arrived within the time-out (network sources only)
    End,       // the end of a file; never for network sources, which reconnect
    Error      // the source gave up; `message` says why
};

struct ReadResult {
    ReadStatus status = ReadStatus::Timeout;
    size_t bytes = 0;
    std::string message;
};

// Consecutive failed connection attempts are retried after initialDelayMs,
// doubled after each failure up to maxDelayMs; after maxAttempts failures in
// a row (0: never) the source reports an Error. A refused login (401) or an
// unknown mount is final at once: retrying cannot help.
struct ReconnectPolicy {
    int initialDelayMs = 1000;
    int maxDelayMs = 60000;
    int maxAttempts = 20;   // with the delays above: about a quarter of an hour of outage
};

enum class NtripVersion { V1, V2 };

struct SourceOptions {
    int connectTimeoutMs = 10000;   // for the TCP connection and for the reply header each
    int idleTimeoutMs = 30000;      // a connection silent this long is dropped and renewed (0: never)
    ReconnectPolicy reconnect;
    std::string userAgent = "NTRIP ppplib/0.1";
    // GGA upload to the caster, needed by network (virtual reference station)
    // mounts. Sent after each connection and every ggaIntervalS seconds when
    // `sendGga` is set or the caller sets a sentence or position on the client.
    bool sendGga = false;
    int ggaIntervalS = 10;
    std::string gga;                // initial sentence; may be empty
};

struct SourceAddress {
    enum class Kind { File, Tcp, Ntrip };
    Kind kind = Kind::File;
    std::string path;       // File
    std::string host;       // Tcp, Ntrip
    int port = 0;
    std::string mount;      // Ntrip; empty asks for the source table
    std::string user;       // Ntrip, optional
    std::string password;
    NtripVersion version = NtripVersion::V2;
};

// Throws SourceError for a malformed address.
SourceAddress parseSourceAddress(const std::string& address);

// The address as it may be shown: "ntrip://user:secret@host:2101/M" becomes
// "ntrip://user@host:2101/M"; other addresses are returned unchanged.
std::string withoutPassword(const std::string& address);

class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Waits up to timeoutMs (files ignore it) for at least one byte.
    virtual ReadResult read(uint8_t* buffer, size_t capacity, int timeoutMs) = 0;
    // For messages: the file path or the address, without the password.
    virtual std::string describe() const = 0;
};

// Opens a stream (an NTRIP address must name a mount; see fetchSourceTable for
// the list). Throws SourceError or pppio::ReadError.
std::unique_ptr<StreamSource> openSource(const std::string& address, const SourceOptions& options);

}  // namespace ppprt

#endif

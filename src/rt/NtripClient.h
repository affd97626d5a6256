// NTRIP client: a stream from a mount of an NTRIP caster, NTRIP 1 or 2
// (chunked transfer decoded), with Basic authorization, reconnection with
// back-off (see NetworkSource) and GGA upload for network mounts.
//
//   ppprt::SourceAddress address = ppprt::parseSourceAddress("ntrip://me:secret@caster:2101/VRS");
//   ppprt::NtripClient client(address, options);
//   client.setPosition(41.9, 12.5, 80.0);        // GGA for a network mount
//   client.read(buffer, sizeof(buffer), 1000);    // as any StreamSource
//
//   auto mounts = ppprt::fetchSourceTable(ppprt::parseSourceAddress("ntrip://caster:2101/"), options);
//
// GGA: sent right after each connection and then every ggaIntervalS
// seconds, once the owner has given a sentence (setGga) or a position
// (setPosition; the sentence is then written at each upload with the
// current UTC time). With SourceOptions::sendGga it is always sent; without
// it, only when the mount's source table record asks for it (nmea = 1),
// looked up once before the first connection. Calls are for the reading
// thread: the client is not shared between threads.
#ifndef PPPRT_NTRIPCLIENT_H
#define PPPRT_NTRIPCLIENT_H

#include "rt/ChunkedDecoder.h"
#include "rt/NetworkSource.h"
#include "rt/SourceTable.h"

namespace ppprt {

class NtripClient : public NetworkSource {
public:
    NtripClient(const SourceAddress& address, const SourceOptions& options);

    std::string describe() const override;

    // A GGA sentence ("$GPGGA,...", checksum added when missing); false
    // (and ignored) when it is no GGA sentence.
    bool setGga(const std::string& sentence);
    void setPosition(double latitudeDeg, double longitudeDeg, double heightM);

protected:
    Handshake handshake(TcpSocket& socket, std::vector<uint8_t>& leftover, std::string& error) override;
    size_t unwrap(uint8_t* data, size_t length, bool& broken, std::string& error) override;
    int64_t service(TcpSocket& socket, int64_t nowMs) override;

private:
    bool ggaWanted();
    std::string currentGga() const;

    SourceAddress m_address;
    std::string m_request;
    ChunkedDecoder m_chunked;
    bool m_isChunked = false;
    std::string m_gga;
    bool m_hasPosition = false;
    double m_position[3] = {0.0, 0.0, 0.0};
    enum class GgaNeed { Unknown, Yes, No } m_ggaNeed;
};

// The caster's source table (address with any mount; the mount is ignored).
// Throws SourceError when the caster cannot be reached or refuses.
std::vector<SourceTableEntry> fetchSourceTable(const SourceAddress& address, const SourceOptions& options);

}  // namespace ppprt

#endif

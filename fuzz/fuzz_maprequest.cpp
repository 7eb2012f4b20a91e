// A map request as any peer on the network may send one: the bounded request reader, fed in
// arrivals of every size, and the form reader never crash, never let a request past its limits,
// and never pass on a view outside the bounds the drawing relies on.
#include "core/mapserver/HttpRequest.h"
#include "core/mapserver/MapQuery.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void checkForm(QByteArrayView body)
{
    const auto query = vz::mapserver::parseMapQuery(body);
    if (!query) {
        if (query.error().number != 400 || query.error().description.isEmpty() ||
            query.error().description.contains(QLatin1Char('\n')))
            std::abort();
        return;
    }
    using vz::mapserver::kMaxImageSide;
    using vz::mapserver::kMinExtent;
    if (!(std::abs(query->lat) <= 90) || !(std::abs(query->lon) <= 180) || !(query->wid >= kMinExtent) ||
        !(query->wid <= 360) || !(query->ht >= kMinExtent) || !(query->ht <= 180) || query->iwd < 1 ||
        query->iwd > kMaxImageSide || query->iht < 1 || query->iht > kMaxImageSide)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    vz::mapserver::RequestReader reader;
    auto state = vz::mapserver::RequestReader::State::NeedMore;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        const auto next = reader.append(bytes.sliced(at, std::min(chunk, bytes.size() - at)));
        // A decided request stays decided.
        if (state != vz::mapserver::RequestReader::State::NeedMore && next != state)
            std::abort();
        state = next;
    }
    state = reader.finish();
    if (state == vz::mapserver::RequestReader::State::Complete) {
        if (reader.request().body.size() > vz::mapserver::kMaxBodyBytes || reader.request().path.isEmpty() ||
            !reader.request().path.startsWith('/'))
            std::abort();
        checkForm(reader.request().body);
    } else if (reader.error().isEmpty() || reader.error().contains('\n')) {
        std::abort();
    }
    checkForm(bytes);
    return 0;
}

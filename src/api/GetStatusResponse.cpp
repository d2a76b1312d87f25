/*
 * Gives the status choice the custom coding that the codec reaches through CustomCoded.
 */
#include "GetStatusResponse.h"

namespace zelmor::Components::Schemas {

GetStatusResponse::statusPayload GetStatusResponse::statusPayload::decodeJSON(const Json& json, const CodingPath& path)
{
    std::exception_ptr unlinkedFailure;
    try {
        return {zelmor::decodeJSON<Case1Payload>(json, path)};
    } catch (...) {
        // Kept so that when both cases fail, the error reports why each failed, in the order
        // tried.
        unlinkedFailure = std::current_exception();
    }
    try {
        return {zelmor::decodeJSON<Case2Payload>(json, path)};
    } catch (...) {
        // Thrown inside the catch, so current_exception is the linked case's failure.
        throw DecodingError(DecodingError::Kind::valueNotFound, path,
                            "The oneOf structure did not decode into any child schema.",
                            {unlinkedFailure, std::current_exception()});
    }
}

Json GetStatusResponse::statusPayload::encodeJSON() const
{
    return std::visit([](const auto& payload) { return zelmor::encodeJSON(payload); }, value);
}

}  // namespace zelmor::Components::Schemas

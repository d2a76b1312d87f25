/*
 * Checks decoding and encoding of GetStatusResponse, whose status member is a oneOf of an unlinked
 * case (case1) and a linked case (case2). Helpers build the inner status object and wrap it under
 * "status". The tests check which case is chosen, that optional members read as nullopt, that a
 * body failing both cases reports each case's own error in case order, and which members encoding
 * writes.
 */
#include "ApiTestSupport.h"

#include "api/GetStatusResponse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zelmor;
using namespace zelmor::test;
namespace Schemas = zelmor::Components::Schemas;
using Status = Schemas::GetStatusResponse::statusPayload;

namespace {

// Unlinked status: the status word plus the sample device, with nothing else.
Json unlinkedStatus()
{
    return {{"status", "unlinked"}, {"device", sampleDevice()}};
}

Json answerWith(Json inner)
{
    return {{"status", std::move(inner)}};
}

TEST(GetStatusResponse, UnlinkedIsTheFirstCase)
{
    auto answer = decodeJSON<Schemas::GetStatusResponse>(answerWith(unlinkedStatus()));
    // case1() and case2() return a pointer that is null unless that case is active.
    ASSERT_NE(answer.status.case1(), nullptr);
    EXPECT_EQ(answer.status.case1()->device.id, "device-1");

    // The first case ignores the members it does not declare, so these never make it linked.
    Json alsoLinkedLooking = unlinkedStatus();
    alsoLinkedLooking["account"] = sampleLinkedStatus()["account"];
    alsoLinkedLooking["salahTimePreferences"] = samplePreferences();
    // The linked case would refuse this object anyway, because its status word must be "linked";
    // the result therefore depends on the first case accepting the extra members.
    EXPECT_NE(decodeJSON<Schemas::GetStatusResponse>(answerWith(alsoLinkedLooking)).status.case1(), nullptr);
}

TEST(GetStatusResponse, LinkedCarriesAccountActionAndPreferences)
{
    auto answer = decodeJSON<Schemas::GetStatusResponse>(answerWith(sampleLinkedStatus()));
    const auto* linked = answer.status.case2();
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->account.id, "account-1");
    EXPECT_EQ(linked->account.email, "amal@example.com");
    EXPECT_EQ(linked->account.isAdmin, false);
    // reset_then_identify is the only raw value of identityAction.
    EXPECT_EQ(linked->identityAction, Status::Case2Payload::identityActionPayload::reset_then_identify);
    EXPECT_EQ(linked->salahTimePreferences.adjustments.isha, -3);

    // Both optional members are tested: isAdmin is absent and identityAction is an explicit null,
    // and both decode as nullopt rather than failing.
    Json lean = sampleLinkedStatus();
    lean["account"].erase("isAdmin");
    lean["identityAction"] = nullptr;
    auto leanAnswer = decodeJSON<Schemas::GetStatusResponse>(answerWith(lean));
    ASSERT_NE(leanAnswer.status.case2(), nullptr);
    EXPECT_EQ(leanAnswer.status.case2()->account.isAdmin, std::nullopt);
    EXPECT_EQ(leanAnswer.status.case2()->identityAction, std::nullopt);
}

// A status object that matches neither case, and how each case failed.
struct NeitherCase {
    const char* name;
    std::function<Json()> inner;
    // Classified error expected from the unlinked case, which is tried first.
    Failure unlinkedFailure;
    // Classified error expected from the linked case, which is tried second.
    Failure linkedFailure;
};

TEST(GetStatusResponse, MatchingNeitherCaseFailsWithBothReasons)
{
    // Returns a factory, so each row builds a fresh copy of the linked sample and applies only its
    // own change.
    auto changed = [](std::function<void(Json&)> change) {
        return [change] {
            Json inner = sampleLinkedStatus();
            change(inner);
            return inner;
        };
    };
    // Any object whose status word is present but not "unlinked" fails the first case with
    // dataCorrupted at status/status, and the linked sample is such an object.
    const Failure linkedWord{Outcome::dataCorrupted, {"status", "status"}};
    // The linked failures show the full coding path of the first member that case could not read;
    // an unreadable date classifies as invalidDate with an empty path.
    const std::vector<NeitherCase> cases = {
        {"linked without preferences", changed([](Json& j) { j.erase("salahTimePreferences"); }), linkedWord,
         {Outcome::keyNotFound, {"status", "salahTimePreferences"}}},
        {"account without id", changed([](Json& j) { j["account"].erase("id"); }), linkedWord,
         {Outcome::keyNotFound, {"status", "account", "id"}}},
        {"unknown identity action", changed([](Json& j) { j["identityAction"] = "identify"; }), linkedWord,
         {Outcome::dataCorrupted, {"status", "identityAction"}}},
        {"method outside the vocabulary",
         changed([](Json& j) { j["salahTimePreferences"]["calculationMethod"] = "Gulf"; }), linkedWord,
         {Outcome::dataCorrupted, {"status", "salahTimePreferences", "calculationMethod"}}},
        {"unreadable date inside", changed([](Json& j) { j["salahTimePreferences"]["createdAt"] = "soon"; }),
         linkedWord, {Outcome::invalidDate, {}}},
        {"another status word", changed([](Json& j) { j["status"] = "paused"; }),
         {Outcome::dataCorrupted, {"status", "status"}}, {Outcome::dataCorrupted, {"status", "status"}}},
        {"no status word", changed([](Json& j) { j.erase("status"); }), {Outcome::keyNotFound, {"status", "status"}},
         {Outcome::keyNotFound, {"status", "status"}}},
        {"not an object", [] { return Json("linked"); }, {Outcome::typeMismatch, {"status"}},
         {Outcome::typeMismatch, {"status"}}},
    };
    for (const auto& c : cases) {
        try {
            decodeJSON<Schemas::GetStatusResponse>(answerWith(c.inner()));
            ADD_FAILURE() << c.name << " decoded";
        } catch (const DecodingError& error) {
            // The oneOf failure is itself valueNotFound at the status path, and it carries the two
            // case errors in case order.
            EXPECT_EQ(error.kind, DecodingError::Kind::valueNotFound) << c.name;
            EXPECT_EQ(error.codingPath, CodingPath{"status"}) << c.name;
            EXPECT_EQ(error.debugDescription, "The oneOf structure did not decode into any child schema.");
            ASSERT_EQ(error.underlyingErrors.size(), 2u) << c.name;
            auto first = classify(error.underlyingErrors[0]);
            auto second = classify(error.underlyingErrors[1]);
            EXPECT_EQ(first.outcome, c.unlinkedFailure.outcome) << c.name;
            EXPECT_EQ(first.path, c.unlinkedFailure.path) << c.name;
            EXPECT_EQ(second.outcome, c.linkedFailure.outcome) << c.name;
            EXPECT_EQ(second.path, c.linkedFailure.path) << c.name;
        }
    }
}

TEST(GetStatusResponse, AMissingOrNullStatusIsAnOrdinaryFailure)
{
    // A missing status key fails like any other required member, with keyNotFound rather than a
    // oneOf error.
    auto missing = decodeFailure<Schemas::GetStatusResponse>(Json{{"device", sampleDevice()}});
    EXPECT_EQ(missing.outcome, Outcome::keyNotFound);
    EXPECT_EQ(missing.path, CodingPath{"status"});
    try {
        // A null status also gives valueNotFound, but with no underlying errors, unlike the oneOf
        // failure.
        decodeJSON<Schemas::GetStatusResponse>(Json{{"status", nullptr}});
        ADD_FAILURE();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind, DecodingError::Kind::valueNotFound);
        EXPECT_TRUE(error.underlyingErrors.empty());
    }
}

TEST(GetStatusResponse, EncodesTheActiveCaseInPlace)
{
    auto linked = decodeJSON<Schemas::GetStatusResponse>(answerWith(sampleLinkedStatus()));
    // Lists member names in the order the object iterates them; the expected lists are
    // alphabetical.
    auto members = [](const Json& object) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : object.items())
            keys.push_back(key);
        return keys;
    };
    Json encoded = encodeJSON(linked);
    // The members of the active case are written directly under status, with no wrapper that names
    // the case.
    EXPECT_EQ(members(encoded), (std::vector<std::string>{"status"}));
    EXPECT_EQ(members(encoded["status"]),
              (std::vector<std::string>{"account", "device", "identityAction", "salahTimePreferences", "status"}));

    auto withoutAction = linked;
    // value is the variant behind case1() and case2(); clearing identityAction in it shows that an
    // absent optional is left out of the output rather than written as null.
    std::get<Status::Case2Payload>(withoutAction.status.value).identityAction.reset();
    EXPECT_FALSE(encodeJSON(withoutAction)["status"].contains("identityAction"));

    auto unlinked = decodeJSON<Schemas::GetStatusResponse>(answerWith(unlinkedStatus()));
    // The unlinked case writes only its own two members, and decoding that output gives back an
    // equal value.
    EXPECT_EQ(members(encodeJSON(unlinked)["status"]), (std::vector<std::string>{"device", "status"}));
    EXPECT_EQ(decodeJSON<Schemas::GetStatusResponse>(encodeJSON(unlinked)), unlinked);
}

}  // namespace

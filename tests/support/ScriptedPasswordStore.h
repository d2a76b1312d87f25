#pragma once

// Doubles of the password store and the secure generator, and a helper that runs a task to its end.
#include "async/Completion.h"
#include "async/ManualExecutor.h"
#include "async/Task.h"
#include "async/TaskHandle.h"
#include "platform/secrets/GenericPasswordStore.h"
#include "platform/secrets/SecureRandom.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmor::test {

inline std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// A password store with one scripted read answer and one scripted add status. A successful add
// makes later reads find the added bytes. Reads can be held until the test releases them.
class ScriptedPasswordStore final : public GenericPasswordStore {
public:
    Task<PasswordStoreReadResult> read(std::string, std::string) override
    {
        ++reads;
        if (holdReads)
            co_return co_await suspendUntil<PasswordStoreReadResult>(
                [this](Completion<PasswordStoreReadResult> completion) { held.push_back(std::move(completion)); });
        co_return readResult;
    }

    Task<PasswordStoreStatus> add(std::string service, std::string account, std::vector<std::uint8_t> data) override
    {
        added.push_back({std::move(service), std::move(account), data});
        if (addStatus.kind == PasswordStoreStatus::Kind::ok)
            readResult = {PasswordStoreStatus::ok(), std::move(data)};
        co_return addStatus;
    }

    void releaseReads()
    {
        for (auto& completion : std::exchange(held, {}))
            completion.resolve(readResult);
    }

    struct Added {
        std::string service;
        std::string account;
        std::vector<std::uint8_t> data;
    };

    PasswordStoreReadResult readResult{PasswordStoreStatus::itemNotFound(), std::nullopt};
    PasswordStoreStatus addStatus = PasswordStoreStatus::ok();
    bool holdReads = false;
    int reads = 0;
    std::vector<Added> added;
    std::vector<Completion<PasswordStoreReadResult>> held;
};

// Fills with `bytes` repeated, or fails when `fails`.
class ScriptedRandom final : public SecureRandom {
public:
    bool fill(std::span<std::uint8_t> out) override
    {
        if (fails)
            return false;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = bytes.empty() ? static_cast<std::uint8_t>(i) : bytes[i % bytes.size()];
        return true;
    }

    std::vector<std::uint8_t> bytes;  // empty: 0, 1, 2, ...
    bool fails = false;
};

// Runs a task to its end on the executor and returns its outcome (or rethrows its error).
template <class T>
T runTask(ManualExecutor& executor, Task<T> task)
{
    auto handle = spawn(executor, std::move(task));
    executor.runUntilIdle();
    if (!handle.isDone())
        throw std::logic_error("the task is still waiting");
    return handle.result();
}

}  // namespace zelmor::test

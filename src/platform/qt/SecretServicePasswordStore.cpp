#include "platform/qt/SecretServicePasswordStore.h"

#include "async/Completion.h"

#include <libsecret/secret.h>

#include <string>
#include <utility>

namespace zelmor {

namespace {

const SecretSchema itemSchema = {
    "com.zelmor.prayer.GenericPassword",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using CancellablePtr = std::shared_ptr<GCancellable>;

struct AttributesDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, AttributesDeleter>;

AttributesPtr attributesOf(const std::string& service, const std::string& account)
{
    return AttributesPtr(
        secret_attributes_build(&itemSchema, "service", service.c_str(), "account", account.c_str(), nullptr));
}

bool wasCancelled(const GError* error)
{
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// A libsecret call in flight: its completion and the cancellable that the awaiting task's
// cancellation fires.
template <class T>
struct PendingCall {
    Completion<T> completion;
    CancellablePtr cancellable;

    static PendingCall* start(Completion<T> completion)
    {
        CancellablePtr cancellable(g_cancellable_new(), ObjectDeleter());
        completion.onCancel([cancellable] { g_cancellable_cancel(cancellable.get()); });
        return new PendingCall{std::move(completion), std::move(cancellable)};
    }

    // Ends the call with `value`, or, after an error, with the cancellation or the `failed` outcome.
    void finish(ErrorPtr error, T value, T failed)
    {
        if (error && wasCancelled(error.get()))
            completion.reject(std::make_exception_ptr(CancellationError()));
        else
            completion.resolve(error ? std::move(failed) : std::move(value));
    }
};

PasswordStoreStatus statusOf(const GError* error)
{
    return PasswordStoreStatus::other(static_cast<std::int32_t>(error->code));
}

void lookupDone(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingCall<PasswordStoreReadResult>> call(static_cast<PendingCall<PasswordStoreReadResult>*>(data));
    GError* rawError = nullptr;
    SecretValue* value = secret_service_lookup_finish(SECRET_SERVICE(source), result, &rawError);
    ErrorPtr error(rawError);
    if (error) {
        auto failed = PasswordStoreReadResult{statusOf(error.get()), std::nullopt};
        call->finish(std::move(error), {}, std::move(failed));
        return;
    }
    if (!value) {
        call->finish(nullptr, {PasswordStoreStatus::itemNotFound(), std::nullopt}, {});
        return;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    auto found = std::vector<std::uint8_t>(bytes, bytes + length);
    secret_value_unref(value);
    call->finish(nullptr, {PasswordStoreStatus::ok(), std::move(found)}, {});
}

void storeDone(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingCall<PasswordStoreStatus>> call(static_cast<PendingCall<PasswordStoreStatus>*>(data));
    GError* rawError = nullptr;
    secret_service_store_finish(SECRET_SERVICE(source), result, &rawError);
    ErrorPtr error(rawError);
    auto failed = error ? statusOf(error.get()) : PasswordStoreStatus::ok();
    call->finish(std::move(error), PasswordStoreStatus::ok(), failed);
}

}  // namespace

// The one connection to the Secret Service, shared by every call and by the callbacks still in
// flight when the store goes away.
struct SecretServicePasswordStore::Connection {
    SecretService* service = nullptr;  // owned once connected
    bool connecting = false;
    std::string failure;
    std::vector<Completion<bool>> waiting;

    ~Connection()
    {
        if (service)
            g_object_unref(service);
    }

    static void connected(GObject*, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<std::shared_ptr<Connection>> self(static_cast<std::shared_ptr<Connection>*>(data));
        Connection& connection = **self;
        GError* rawError = nullptr;
        connection.service = secret_service_get_finish(result, &rawError);
        ErrorPtr error(rawError);
        connection.connecting = false;
        connection.failure = error ? error->message : "";
        for (auto& waiter : std::exchange(connection.waiting, {}))
            waiter.resolve(connection.service != nullptr);
    }
};

namespace {

// Connects on first use; throws PasswordStoreUnavailableError when no Secret Service answers.
Task<SecretService*> connectedService(std::shared_ptr<SecretServicePasswordStore::Connection> connection)
{
    if (connection->service)
        co_return connection->service;
    auto wait = [&connection](Completion<bool> completion) {
        completion.onCancel([completion]() mutable { completion.reject(std::make_exception_ptr(CancellationError())); });
        connection->waiting.push_back(std::move(completion));
        if (std::exchange(connection->connecting, true))
            return;
        // Opening a session makes the service answer now, so that a missing one is known at once.
        secret_service_get(SECRET_SERVICE_OPEN_SESSION, nullptr, &SecretServicePasswordStore::Connection::connected,
                           new std::shared_ptr<SecretServicePasswordStore::Connection>(connection));
    };
    if (!co_await suspendUntil<bool>(wait))
        throw PasswordStoreUnavailableError("no Secret Service answers: " + connection->failure);
    co_return connection->service;
}

}  // namespace

SecretServicePasswordStore::SecretServicePasswordStore() : connection_(std::make_shared<Connection>()) {}

SecretServicePasswordStore::~SecretServicePasswordStore() = default;

Task<PasswordStoreReadResult> SecretServicePasswordStore::read(std::string service, std::string account)
{
    SecretService* secrets = co_await connectedService(connection_);
    auto lookup = [&](Completion<PasswordStoreReadResult> completion) {
        auto* call = PendingCall<PasswordStoreReadResult>::start(std::move(completion));
        secret_service_lookup(secrets, &itemSchema, attributesOf(service, account).get(), call->cancellable.get(),
                              &lookupDone, call);
    };
    co_return co_await suspendUntil<PasswordStoreReadResult>(lookup);
}

Task<PasswordStoreStatus> SecretServicePasswordStore::add(std::string service, std::string account,
                                                          std::vector<std::uint8_t> data)
{
    // Storing replaces an item with the same attributes, so an existing one is looked for first.
    const PasswordStoreReadResult existing = co_await read(service, account);
    if (existing.status.kind == PasswordStoreStatus::Kind::ok)
        co_return PasswordStoreStatus::duplicateItem();
    if (existing.status.kind != PasswordStoreStatus::Kind::itemNotFound)
        co_return existing.status;
    SecretService* secrets = co_await connectedService(connection_);
    auto store = [&](Completion<PasswordStoreStatus> completion) {
        auto* call = PendingCall<PasswordStoreStatus>::start(std::move(completion));
        SecretValue* value =
            secret_value_new(reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()),
                             "application/octet-stream");
        const std::string label = service + " (" + account + ")";
        secret_service_store(secrets, &itemSchema, attributesOf(service, account).get(), SECRET_COLLECTION_DEFAULT,
                             label.c_str(), value, call->cancellable.get(), &storeDone, call);
        secret_value_unref(value);
    };
    co_return co_await suspendUntil<PasswordStoreStatus>(store);
}

}  // namespace zelmor

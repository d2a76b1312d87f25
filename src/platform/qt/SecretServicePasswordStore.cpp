#include "platform/qt/SecretServicePasswordStore.h"

#include "async/Completion.h"

#include <libsecret/secret.h>

#include <functional>
#include <string>
#include <utility>

namespace zelmor {

const std::int32_t SecretServicePasswordStore::lockedStatus = SECRET_ERROR_IS_LOCKED;
const std::int32_t SecretServicePasswordStore::noCollectionStatus = SECRET_ERROR_NO_SUCH_OBJECT;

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
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
using ResultPtr = std::shared_ptr<GAsyncResult>;
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectDeleter>;
using ItemPtr = std::unique_ptr<SecretItem, ObjectDeleter>;

struct ItemListDeleter {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListDeleter>;

struct AttributesDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, AttributesDeleter>;

struct ValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueDeleter>;

AttributesPtr attributesOf(const std::string& service, const std::string& account)
{
    return AttributesPtr(
        secret_attributes_build(&itemSchema, "service", service.c_str(), "account", account.c_str(), nullptr));
}

// A call the service answered with an error, carried up to the operation that reports it.
struct ServiceFailure {
    std::int32_t code;
};

// Raises the error of a finished call: the cancellation as such, anything else as a failure.
void check(GError* rawError)
{
    const ErrorPtr error(rawError);
    if (!error)
        return;
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        throw CancellationError();
    throw ServiceFailure{static_cast<std::int32_t>(error->code)};
}

// One asynchronous GLib call in flight: its completion, and the cancellable that the awaiting
// task's cancellation fires.
struct PendingCall {
    Completion<ResultPtr> completion;
    std::shared_ptr<GCancellable> cancellable;
};

void callDone(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    call->completion.resolve(ResultPtr(G_ASYNC_RESULT(g_object_ref(result)), ObjectDeleter()));
}

using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

// Runs one asynchronous call to its result, which the call's _finish function then reads.
Task<ResultPtr> resultOf(Start start)
{
    co_return co_await suspendUntil<ResultPtr>([&start](Completion<ResultPtr> completion) {
        std::shared_ptr<GCancellable> cancellable(g_cancellable_new(), ObjectDeleter());
        completion.onCancel([cancellable] { g_cancellable_cancel(cancellable.get()); });
        auto* call = new PendingCall{std::move(completion), cancellable};
        start(cancellable.get(), &callDone, call);
    });
}

// Every item of ours with these names, whatever its collection; none asks to be unlocked.
// `loadSecrets` reads the secrets of the unlocked ones along.
Task<ItemList> search(SecretService* secrets, std::string service, std::string account, bool loadSecrets)
{
    const AttributesPtr attributes = attributesOf(service, account);
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL |
                                                      (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : SECRET_SEARCH_NONE));
    const ResultPtr result = co_await resultOf([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_service_search(secrets, &itemSchema, attributes.get(), flags, cancellable, done, data);
    });
    GError* error = nullptr;
    ItemList items(secret_service_search_finish(secrets, result.get(), &error));
    check(error);
    co_return items;
}

// Asks the service to unlock the item: the one call that may show the user a prompt. Whether it
// was unlocked.
Task<bool> unlock(SecretService* secrets, SecretItem* item)
{
    const std::unique_ptr<GList, decltype(&g_list_free)> objects(g_list_append(nullptr, item), &g_list_free);
    const ResultPtr result = co_await resultOf([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_service_unlock(secrets, objects.get(), cancellable, done, data);
    });
    GError* error = nullptr;
    GList* unlocked = nullptr;
    const gint count = secret_service_unlock_finish(secrets, result.get(), &unlocked, &error);
    g_list_free_full(unlocked, g_object_unref);
    check(error);
    co_return count > 0;
}

Task<> loadSecret(SecretItem* item)
{
    const ResultPtr result = co_await resultOf([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_item_load_secret(item, cancellable, done, data);
    });
    GError* error = nullptr;
    secret_item_load_secret_finish(item, result.get(), &error);
    check(error);
}

// The collection of the "default" alias, null when the service has none.
Task<CollectionPtr> defaultCollection(SecretService* secrets)
{
    const ResultPtr result = co_await resultOf([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_collection_for_alias(secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, done,
                                    data);
    });
    GError* error = nullptr;
    CollectionPtr collection(secret_collection_for_alias_finish(result.get(), &error));
    check(error);
    co_return collection;
}

Task<> createItem(SecretCollection* collection, std::string service, std::string account,
                  std::vector<std::uint8_t> data)
{
    const AttributesPtr attributes = attributesOf(service, account);
    const ValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(data.data()),
                                          static_cast<gssize>(data.size()), "application/octet-stream"));
    const std::string label = service + " (" + account + ")";
    const ResultPtr result = co_await resultOf([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer call) {
        secret_item_create(collection, &itemSchema, attributes.get(), label.c_str(), value.get(),
                           SECRET_ITEM_CREATE_NONE, cancellable, done, call);
    });
    GError* error = nullptr;
    const ItemPtr item(secret_item_create_finish(result.get(), &error));
    check(error);
}

PasswordStoreReadResult contentsOf(SecretItem* item)
{
    const ValuePtr value(secret_item_get_secret(item));
    if (!value)
        return {PasswordStoreStatus::ok(), std::nullopt};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return {PasswordStoreStatus::ok(), std::vector<std::uint8_t>(bytes, bytes + length)};
}

}  // namespace

// The one connection to the Secret Service, shared by every call and by the callbacks still in
// flight when the store goes away, and what the store remembers for the run.
struct SecretServicePasswordStore::Connection {
    SecretService* service = nullptr;  // owned once connected
    bool connecting = false;
    std::string failure;
    std::vector<Completion<bool>> waiting;
    bool unlockAsked = false;  // the user was asked once; never again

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
        connection.service = secret_service_open_finish(result, &rawError);
        ErrorPtr error(rawError);
        connection.connecting = false;
        connection.failure = error ? error->message : "";
        for (auto& waiter : std::exchange(connection.waiting, {}))
            waiter.resolve(connection.service != nullptr);
    }
};

namespace {

using Connection = SecretServicePasswordStore::Connection;

// Connects on first use; throws PasswordStoreUnavailableError when no Secret Service answers.
Task<SecretService*> connectedService(std::shared_ptr<Connection> connection)
{
    if (connection->service)
        co_return connection->service;
    auto wait = [&connection](Completion<bool> completion) {
        completion.onCancel([completion]() mutable { completion.reject(std::make_exception_ptr(CancellationError())); });
        connection->waiting.push_back(std::move(completion));
        if (std::exchange(connection->connecting, true))
            return;
        // A proxy of the store's own, not libsecret's process-wide one, so that the connection and
        // what it has cached go with the store. Opening a session makes the service answer now,
        // so that a missing one is known at once.
        secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &Connection::connected,
                            new std::shared_ptr<Connection>(connection));
    };
    if (!co_await suspendUntil<bool>(wait))
        throw PasswordStoreUnavailableError("no Secret Service answers: " + connection->failure);
    co_return connection->service;
}

Task<PasswordStoreReadResult> readItem(std::shared_ptr<Connection> connection, std::string service,
                                       std::string account)
{
    SecretService* secrets = co_await connectedService(connection);
    const ItemList items = co_await search(secrets, service, account, true);
    if (!items)
        co_return PasswordStoreReadResult{PasswordStoreStatus::itemNotFound(), std::nullopt};
    for (GList* each = items.get(); each; each = each->next)
        if (!secret_item_get_locked(SECRET_ITEM(each->data)))
            co_return contentsOf(SECRET_ITEM(each->data));
    const PasswordStoreReadResult locked{PasswordStoreStatus::other(SecretServicePasswordStore::lockedStatus),
                                         std::nullopt};
    if (std::exchange(connection->unlockAsked, true))
        co_return locked;
    SecretItem* item = SECRET_ITEM(items->data);
    if (!co_await unlock(secrets, item))
        co_return locked;
    co_await loadSecret(item);
    co_return contentsOf(item);
}

Task<PasswordStoreStatus> addItem(std::shared_ptr<Connection> connection, std::string service, std::string account,
                                  std::vector<std::uint8_t> data)
{
    SecretService* secrets = co_await connectedService(connection);
    // Storing would replace an item with the same attributes, so an existing one is looked for first.
    if (co_await search(secrets, service, account, false))
        co_return PasswordStoreStatus::duplicateItem();
    // Storing into a locked collection, or making a default one, would ask the user.
    const CollectionPtr collection = co_await defaultCollection(secrets);
    if (!collection)
        co_return PasswordStoreStatus::other(SecretServicePasswordStore::noCollectionStatus);
    if (secret_collection_get_locked(collection.get()))
        co_return PasswordStoreStatus::other(SecretServicePasswordStore::lockedStatus);
    co_await createItem(collection.get(), std::move(service), std::move(account), std::move(data));
    co_return PasswordStoreStatus::ok();
}

}  // namespace

SecretServicePasswordStore::SecretServicePasswordStore() : connection_(std::make_shared<Connection>()) {}

SecretServicePasswordStore::~SecretServicePasswordStore() = default;

Task<PasswordStoreReadResult> SecretServicePasswordStore::read(std::string service, std::string account)
{
    try {
        co_return co_await readItem(connection_, std::move(service), std::move(account));
    } catch (const ServiceFailure& failure) {
        co_return PasswordStoreReadResult{PasswordStoreStatus::other(failure.code), std::nullopt};
    }
}

Task<PasswordStoreStatus> SecretServicePasswordStore::add(std::string service, std::string account,
                                                          std::vector<std::uint8_t> data)
{
    try {
        co_return co_await addItem(connection_, std::move(service), std::move(account), std::move(data));
    } catch (const ServiceFailure& failure) {
        co_return PasswordStoreStatus::other(failure.code);
    }
}

}  // namespace zelmor

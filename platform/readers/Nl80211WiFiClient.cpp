/*
 * Talks to nl80211 through libnl in two separate ways. defaultInterface opens a connection of its
 * own for the call and runs two dumps over it, first interfaces and then the stations of the
 * chosen one. startEvents opens another connection, joins the multicast groups and hands the
 * socket to a listener thread, which translates commands into events until stopEvents wakes it
 * through an eventfd. The lock guards the thread handle and the eventfd; the listener works on its
 * own copies and does not take it.
 */
#include "platform/readers/Nl80211WiFiClient.h"

#include <linux/nl80211.h>
#include <net/if.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <span>
#include <utility>

#include "platform/AlternateSignalStack.h"
#include "platform/readers/Nl80211ReplyParser.h"

namespace pelorix::platform {

namespace {

using Socket = std::unique_ptr<nl_sock, decltype(&nl_socket_free)>;

// Owns the socket, so an early return anywhere frees it. The family stays negative until nl80211
// has been resolved.
struct Connection {
    Socket socket{nullptr, &nl_socket_free};
    int family = -1;
};

// A connected generic-netlink socket and nl80211's family number; none without nl80211.
std::optional<Connection> connectNl80211() {
    Connection connection;
    connection.socket.reset(nl_socket_alloc());
    if (!connection.socket || genl_connect(connection.socket.get()) != 0) return std::nullopt;
    connection.family = genl_ctrl_resolve(connection.socket.get(), "nl80211");
    if (connection.family < 0) return std::nullopt;
    return connection;
}

using MessageBytes = std::span<const std::uint8_t>;

// libnl hands each callback its own copy of one message, exactly its netlink length long.
MessageBytes bytesOf(nl_msg* message) {
    // The span points into the libnl message and must not be kept after the callback returns.
    const nlmsghdr* header = nlmsg_hdr(message);
    return {reinterpret_cast<const std::uint8_t*>(header), header->nlmsg_len};
}

// Sends one dump request and hands each reply to `each`; false when the exchange fails.
template <typename Each>
bool dump(Connection& connection, std::uint8_t command, std::optional<std::uint32_t> interfaceIndex, Each each) {
    std::unique_ptr<nl_msg, decltype(&nlmsg_free)> message(nlmsg_alloc(), &nlmsg_free);
    if (!message) return false;
    if (!genlmsg_put(message.get(), NL_AUTO_PORT, NL_AUTO_SEQ, connection.family, 0, NLM_F_DUMP, command, 0)) return false;
    if (interfaceIndex && nla_put_u32(message.get(), NL80211_ATTR_IFINDEX, *interfaceIndex) != 0) return false;
    auto callback = [](nl_msg* reply, void* argument) -> int {
        (*static_cast<Each*>(argument))(bytesOf(reply));
        return NL_OK;
    };
    // The socket keeps a bare pointer to `each`, a local of this call. That holds because the
    // replies are received before returning, and the next dump on the connection installs its own
    // callback first.
    nl_socket_modify_cb(connection.socket.get(), NL_CB_VALID, NL_CB_CUSTOM, callback, &each);
    if (nl_send_auto(connection.socket.get(), message.get()) < 0) return false;
    // Receives until the dump's end message. `each` may already have seen some replies when this
    // returns false.
    return nl_recvmsgs_default(connection.socket.get()) == 0;
}

bool isUp(const std::string& sysRoot, const std::string& name) {
    std::ifstream file(sysRoot + "/class/net/" + name + "/flags");
    std::string text;
    // The file holds hexadecimal text such as "0x1003". from_chars accepts no "0x" prefix, so
    // parsing starts after it; 0x1003 has the IFF_UP bit (1) set, 0x1002 does not.
    if (!(file >> text) || text.rfind("0x", 0) != 0) return false;
    unsigned flags = 0;
    const auto parsed = std::from_chars(text.data() + 2, text.data() + text.size(), flags, 16);
    return parsed.ec == std::errc() && (flags & IFF_UP) != 0;
}

}  // namespace

Nl80211WiFiClient::Nl80211WiFiClient(std::string sysRoot) : sysRoot_(std::move(sysRoot)) {}

// The listener must be joined here, because destroying a joinable std::thread ends the program.
Nl80211WiFiClient::~Nl80211WiFiClient() {
    stopEvents();
}

std::optional<Nl80211WiFiClient::Interface> Nl80211WiFiClient::defaultInterface() const {
    auto connection = connectNl80211();
    if (!connection) return std::nullopt;
    std::optional<Interface> found;
    std::optional<std::uint32_t> index;
    auto onInterface = [&](MessageBytes bytes) {
        // Later interfaces are ignored, but the dump still runs to its end, so no leftover replies
        // wait on the socket for the station dump.
        if (found) return;
        auto reply = parseNl80211Interface(bytes);
        if (!reply || reply->type != NL80211_IFTYPE_STATION) return;
        Interface interface;
        interface.name = std::move(reply->name);
        interface.networkName = std::move(reply->networkName);
        interface.frequencyMHz = reply->frequencyMHz;
        index = reply->index;
        found = std::move(interface);
    };
    if (!dump(*connection, NL80211_CMD_GET_INTERFACE, std::nullopt, onInterface) || !found) return found;
    found->up = isUp(sysRoot_, found->name);
    auto onStation = [&](MessageBytes bytes) {
        const auto reply = parseNl80211Station(bytes);
        if (!reply) return;
        // Any well-formed station reply counts as an association, even without a signal, which
        // then stays 0.
        found->associated = true;
        if (reply->signalDBM) found->signalDBM = *reply->signalDBM;
    };
    dump(*connection, NL80211_CMD_GET_STATION, index, onStation);
    if (found->networkName) found->associated = true;
    return found;
}

bool Nl80211WiFiClient::startEvents(EventHandler handler) {
    std::lock_guard guard(lock_);
    // With a listener already in place, the new handler is dropped and the first one stays in use.
    if (listener_.joinable()) return true;
    auto connection = connectNl80211();
    if (!connection) return false;
    for (const char* group : {"mlme", "config"}) {
        const int id = genl_ctrl_resolve_grp(connection->socket.get(), "nl80211", group);
        if (id < 0 || nl_socket_add_membership(connection->socket.get(), id) != 0) return false;
    }
    // Notifications answer no request of this socket, so libnl's sequence check would reject them.
    nl_socket_disable_seq_check(connection->socket.get());
    stopEvent_ = eventfd(0, EFD_CLOEXEC);
    if (stopEvent_ < 0) return false;
    // On the heap because libnl carries only a raw pointer. The listener thread deletes it after
    // freeing the socket, when no callback can run any more. The handler runs on that thread, so
    // it must not call stopEvents, which would make the thread join itself.
    auto* callbackHandler = new EventHandler(std::move(handler));
    nl_socket_modify_cb(connection->socket.get(), NL_CB_VALID, NL_CB_CUSTOM,
                        [](nl_msg* message, void* argument) -> int {
                            // A message too damaged to name its command still says something changed.
                            Event event = Event::linkQuality;
                            // Commands not listed below also count as linkQuality.
                            switch (nl80211Command(bytesOf(message)).value_or(NL80211_CMD_UNSPEC)) {
                                case NL80211_CMD_CONNECT:
                                case NL80211_CMD_DISCONNECT:
                                case NL80211_CMD_ASSOCIATE:
                                case NL80211_CMD_DISASSOCIATE: event = Event::link; break;
                                case NL80211_CMD_NEW_INTERFACE:
                                case NL80211_CMD_DEL_INTERFACE:
                                case NL80211_CMD_SET_INTERFACE: event = Event::power; break;
                                case NL80211_CMD_CH_SWITCH_NOTIFY: event = Event::networkName; break;
                                default: break;
                            }
                            (*static_cast<EventHandler*>(argument))(event);
                            return NL_OK;
                        },
                        callbackHandler);
    nl_sock* socket = connection->socket.release();
    // Copied so that the thread keeps a valid descriptor after stopEvents has reset the member.
    const int stop = stopEvent_;
    listener_ = std::thread(withAlternateSignalStack([this, socket, stop, callbackHandler] {
        listen(socket, stop);
        nl_socket_free(socket);
        delete callbackHandler;
    }));
    return true;
}

void Nl80211WiFiClient::listen(void* rawSocket, int stopEvent) {
    auto* socket = static_cast<nl_sock*>(rawSocket);
    for (;;) {
        pollfd waiting[2] = {{nl_socket_get_fd(socket), POLLIN, 0}, {stopEvent, POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is simply tried again.
        if (::poll(waiting, 2, -1) < 0) continue;
        // Tested before the socket, so a stop request wins over messages still waiting.
        if (waiting[1].revents) return;
        if (waiting[0].revents & POLLIN) nl_recvmsgs_default(socket);
        else if (waiting[0].revents) return;
    }
}

void Nl80211WiFiClient::stopEvents() {
    std::thread listener;
    int stop = -1;
    {
        std::lock_guard guard(lock_);
        // Both handles are taken out under the lock, so a second call finds nothing to stop. The
        // join happens outside it, so waiting for a running handler does not hold the lock.
        listener = std::move(listener_);
        stop = std::exchange(stopEvent_, -1);
    }
    if (stop >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(stop, &one, sizeof one);
    }
    if (listener.joinable()) listener.join();
    // Closed only after the join, because the listener polls this descriptor until it returns.
    if (stop >= 0) ::close(stop);
}

}  // namespace pelorix::platform

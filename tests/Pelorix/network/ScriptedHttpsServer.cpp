/*
 * Answers HTTPS requests on the loopback address, one connection at a time, on a thread of its
 * own. The constructor makes the certificate, opens the listener and starts the thread last, since
 * serve uses all of it. serve accepts connections and answer does the handshake, records the
 * request, runs the script and writes the reply. lock_ guards the recorded requests and the stop
 * flag, which the test's thread shares with the server's.
 */
#include "ScriptedHttpsServer.h"

#include "tests/support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace pelorix::testing {

// Defined here so the header needs no OpenSSL types. It owns the context and frees it with the
// server.
struct ScriptedHttpsServer::TLS {
    SSL_CTX* context = nullptr;
    ~TLS() {
        if (context) SSL_CTX_free(context);
    }
};

namespace {

std::string reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 304: return "Not Modified";
        case 500: return "Internal Server Error";
        default: return "Scripted";
    }
}

// A P-256 key and a one-day certificate for 127.0.0.1, written as PEM files.
void makeCertificate(SSL_CTX* context, const std::string& certificatePath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    // The version field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from a minute ago, so it is not rejected as not yet valid right after it is made.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86'400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same, which makes the certificate self-signed.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX extensions;
    X509V3_set_ctx_nodb(&extensions);
    X509V3_set_ctx(&extensions, certificate, certificate, nullptr, nullptr, 0);
    // Clients compare the address in the URL with the alternative name. CA:TRUE lets the same file
    // serve as the trusted root.
    for (const auto& [id, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                    std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &extensions, id, value);
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // The signature covers all fields and extensions, so it has to come after them.
    X509_sign(certificate, key, EVP_sha256());
    FILE* file = std::fopen(certificatePath.c_str(), "w");
    PEM_write_X509(file, certificate);
    std::fclose(file);
    SSL_CTX_use_certificate(context, certificate);
    SSL_CTX_use_PrivateKey(context, key);
    // The context holds its own references to certificate and key, so these can be released.
    X509_free(certificate);
    EVP_PKEY_free(key);
}

}  // namespace

ScriptedHttpsServer::ScriptedHttpsServer(Script script) : tls_(std::make_unique<TLS>()), script_(std::move(script)) {
    // A client that gave up (a time-out, a stopped lookup) closes before the answer is written;
    // writing to it must fail, not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/pelorix-https-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
    directory_ = pattern;
    certificateFile_ = directory_ + "/certificate.pem";
    tls_->context = SSL_CTX_new(TLS_server_method());
    makeCertificate(tls_->context, certificateFile_);

    listener_ = pelorix::testing::listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
}

ScriptedHttpsServer::~ScriptedHttpsServer() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    ::shutdown(listener_, SHUT_RDWR);
    // The thread must be gone before the listener is closed and the folder removed, as it may
    // still be using the listener.
    thread_.join();
    ::close(listener_);
    std::filesystem::remove_all(directory_);
}

std::string ScriptedHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> ScriptedHttpsServer::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

void ScriptedHttpsServer::serve() {
    for (;;) {
        // Waits at most 50 ms at a time, so the stop flag is looked at regularly even when no
        // client connects.
        pollfd waiting{listener_, POLLIN, 0};
        ::poll(&waiting, 1, 50);
        {
            std::lock_guard guard(lock_);
            if (stopping_) return;
        }
        if (!(waiting.revents & POLLIN)) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        answer(connection);
        ::close(connection);
    }
}

void ScriptedHttpsServer::answer(int connection) {
    SSL* session = SSL_new(tls_->context);
    SSL_set_fd(session, connection);
    // If the handshake fails, for instance because the client rejects the certificate, no request
    // is recorded and the script does not run.
    if (SSL_accept(session) == 1) {
        std::string request;
        char buffer[4096];
        // Reads up to the blank line that ends the headers, which is enough for a GET. The whole
        // text is searched because the blank line may be split between two reads.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int read = SSL_read(session, buffer, sizeof buffer);
            if (read <= 0) break;
            request.append(buffer, static_cast<std::size_t>(read));
        }
        {
            std::lock_guard guard(lock_);
            requests_.push_back(request);
        }
        // Called without holding the lock, so the script may call requests itself. The request is
        // recorded before the delay and is visible while the answer is held back.
        const Answer reply = script_(request);
        std::this_thread::sleep_for(reply.delay);
        // A 304 must not carry a body, so only its length is announced.
        const std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                                     "\r\nContent-Type: application/json\r\nContent-Length: " +
                                     std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                                     (reply.status == 304 ? std::string() : reply.body);
        SSL_write(session, response.data(), static_cast<int>(response.size()));
        SSL_shutdown(session);
    }
    SSL_free(session);
}

}  // namespace pelorix::testing

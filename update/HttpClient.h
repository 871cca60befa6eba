// One HTTP connection handle (libcurl easy handle) as the update check and
// the updater use it: the fixed User-Agent "Rivet", only http and https (also
// after a redirect), certificates verified for https, the optional proxy,
// and time limits so that a server that never answers cannot hold the
// program. HTTP status codes are not looked at: any body counts as the
// answer; only a failed transfer is a failure.
#pragma once
#include "platform/Proxy.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class THttpClient {
public:
    // Receives the body in pieces; returning false aborts the transfer.
    using TSink = std::function<bool(const char* data, size_t size)>;
    // libcurl's transfer progress (total and done, down and up); returning
    // non-zero aborts the transfer.
    using TProgress = std::function<int(double dlTotal, double dlNow, double ulTotal, double ulNow)>;

    // Null (logged) when libcurl cannot make a handle. followRedirects: follow
    // at most ten redirects.
    static std::unique_ptr<THttpClient> Create(bool followRedirects);
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // connectMs: limit for name lookup and connecting (0: libcurl's own);
    // totalMs: limit for the whole transfer (0: none); slowSeconds: a
    // transfer slower than slowBytes per second for that long ends (0: never).
    void setLimits(long connectMs, long totalMs, long slowSeconds, long slowBytes = 1);
    // The largest body a transfer may bring (0: any): a longer one ends the
    // transfer, before its first byte when its announced length says so.
    void setMaxBody(int64_t bytes);
    // Whether the last transfer ended because its body was too long.
    bool bodyTooLong() const { return bodyTooLong_; }
    // Applies the proxy record: null leaves libcurl's default (the proxy
    // environment variables); a record with host "" means no proxy at all.
    // The port is the leading number of its text; user and password are sent
    // only when both are set; typ 0 HTTP, 4 SOCKS4, 5 SOCKS5.
    void setProxy(const TProxy* proxy);
    void setProgress(TProgress progress);

    bool Get(const std::string& url, const TSink& sink);
    // POST with an application/x-www-form-urlencoded body.
    bool Post(const std::string& url, const std::string& form, const TSink& sink);
    // The same, collecting at most maxBytes of the body into text (a longer
    // body fails the transfer).
    bool GetText(const std::string& url, std::string& text, size_t maxBytes);
    bool PostText(const std::string& url, const std::string& form, std::string& text, size_t maxBytes);

    // The reason of the last failure ("" after a success).
    const std::string& lastError() const { return error_; }
    // A text escaped for a form value: every byte but letters, digits,
    // "-._~" and "/" as %XX, so a plain relative path reads as it stands.
    static std::string Escape(const std::string& text);

    struct Impl;

private:
    THttpClient() = default;
    bool perform(const std::string& url, const std::string* form, const TSink& sink);
    std::unique_ptr<Impl> impl_;
    std::string error_;
    bool bodyTooLong_ = false;
};

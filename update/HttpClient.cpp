/*
 * Wraps one libcurl easy handle for GET and POST requests whose body is streamed to a caller's
 * sink. Create builds the handle and sets its fixed options, the setters change options on that
 * same handle, and perform runs one transfer. The write and progress callbacks reach the
 * per-transfer state through the Impl pointer passed to libcurl as user data, so perform resets
 * that state before each run. GetText and PostText collect the body into a string with a byte cap.
 */
#include "update/HttpClient.h"

#include "platform/DebugLog.h"
#include "platform/TextHelpers.h"

#include <algorithm>
#include <curl/curl.h>
#include <mutex>

// Heap-allocated so the address handed to libcurl stays valid for the handle's life; sink is set
// only while perform runs.
struct THttpClient::Impl {
    CURL* curl = nullptr;
    const TSink* sink = nullptr;
    TProgress progress;
    int64_t maxBody = 0, received = 0;
    bool tooLong = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

// Returning less than n makes libcurl abort with a write error. Bytes are counted before the
// check: with maxBody 1000 and two 600-byte chunks, the second makes received 1200, sets tooLong
// and returns 0. Without a sink the body is counted and dropped.
size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* impl = static_cast<THttpClient::Impl*>(user);
    const size_t n = size * count;
    impl->received += int64_t(n);
    if (impl->maxBody > 0 && impl->received > impl->maxBody) {
        impl->tooLong = true;
        return 0;
    }
    if (!impl->sink || !*impl->sink) return n;
    return (*impl->sink)(data, n) ? n : 0;
}

// A non-zero return from the progress function aborts the transfer; with no function set, 0 lets
// it go on.
int transferInfo(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    auto* impl = static_cast<THttpClient::Impl*>(user);
    if (!impl->progress) return 0;
    return impl->progress(double(dlTotal), double(dlNow), double(ulTotal), double(ulNow));
}

} // namespace

std::unique_ptr<THttpClient> THttpClient::Create(bool followRedirects)
{
    static std::once_flag once;
    // call_once makes the process-wide libcurl setup run a single time even if clients are created
    // from several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) {
        DebugLog("Cannot create an HTTP handle");
        return nullptr;
    }
    std::unique_ptr<THttpClient> client(new THttpClient());
    client->impl_ = std::make_unique<Impl>();
    Impl& impl = *client->impl_;
    impl.curl = curl;
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Rivet");
    // Keeps libcurl's timeouts from relying on signals, which matters when transfers run off the
    // main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Both the first request and any redirect target are limited to HTTP and HTTPS.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &impl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, impl.errorBuffer);
    return client;
}

THttpClient::~THttpClient()
{
    if (impl_ && impl_->curl) curl_easy_cleanup(impl_->curl);
}

void THttpClient::setLimits(long connectMs, long totalMs, long slowSeconds, long slowBytes)
{
    CURL* curl = impl_->curl;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMs);
    // A zero slowSeconds turns the speed check off; otherwise the limit is at least 1 byte per
    // second, so slowBytes 0 with 30 seconds aborts after 30 seconds of no data.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, slowSeconds > 0 ? std::max(slowBytes, 1L) : 0L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, slowSeconds);
}

void THttpClient::setMaxBody(int64_t bytes)
{
    // Negative sizes become 0, which means no cap both in writeBody and for libcurl's size check.
    impl_->maxBody = std::max<int64_t>(bytes, 0);
    curl_easy_setopt(impl_->curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(impl_->maxBody));
}

void THttpClient::setProxy(const TProxy* proxy)
{
    // A null proxy leaves any earlier proxy settings on the handle in place.
    if (!proxy) return;
    CURL* curl = impl_->curl;
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy->host.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(LeadingInteger(proxy->port)));
    // Credentials go out only when both name and password are set; otherwise nullptr clears
    // earlier ones.
    const bool credentials = !proxy->Name.empty() && !proxy->pw.empty();
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, credentials ? proxy->Name.c_str() : nullptr);
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, credentials ? proxy->pw.c_str() : nullptr);
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(proxy->typ));
}

void THttpClient::setProgress(TProgress progress)
{
    impl_->progress = std::move(progress);
    CURL* curl = impl_->curl;
    if (impl_->progress) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, transferInfo);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, impl_.get());
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    } else {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    }
}

bool THttpClient::perform(const std::string& url, const std::string* form, const TSink& sink)
{
    CURL* curl = impl_->curl;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (form) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(form->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    // The sink is cleared right after the transfer so no callback can reach it once the caller's
    // object is gone.
    impl_->sink = &sink;
    impl_->received = 0;
    impl_->tooLong = false;
    impl_->errorBuffer[0] = 0;
    const CURLcode rc = curl_easy_perform(curl);
    impl_->sink = nullptr;
    // Set for the cap in writeBody or libcurl's own size check; a collector refusing more bytes
    // shows only as a failed transfer.
    bodyTooLong_ = impl_->tooLong || rc == CURLE_FILESIZE_EXCEEDED;
    // The handle must not keep pointing at the caller's form text after this call returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    if (rc == CURLE_OK) {
        error_.clear();
        return true;
    }
    // The error buffer, when filled, has more detail than the generic text for the code.
    error_ = impl_->errorBuffer[0] ? impl_->errorBuffer : curl_easy_strerror(rc);
    return false;
}

bool THttpClient::Get(const std::string& url, const TSink& sink) { return perform(url, nullptr, sink); }

bool THttpClient::Post(const std::string& url, const std::string& form, const TSink& sink)
{
    return perform(url, &form, sink);
}

namespace {
// The returned sink holds text by reference, so it must not outlive text; exceeding maxBytes makes
// the transfer fail.
THttpClient::TSink collector(std::string& text, size_t maxBytes)
{
    text.clear();
    return [&text, maxBytes](const char* data, size_t size) {
        if (text.size() + size > maxBytes) return false;
        text.append(data, size);
        return true;
    };
}
} // namespace

bool THttpClient::GetText(const std::string& url, std::string& text, size_t maxBytes)
{
    return Get(url, collector(text, maxBytes));
}

bool THttpClient::PostText(const std::string& url, const std::string& form, std::string& text, size_t maxBytes)
{
    return Post(url, form, collector(text, maxBytes));
}

// Each byte outside letters, digits and - . _ ~ / becomes %XX, so a space gives %20 and '/' keeps
// path separators.
std::string THttpClient::Escape(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

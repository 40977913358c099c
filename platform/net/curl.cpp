/*
 * Runs one libcurl easy handle through a multi handle on the calling thread, so that a callback
 * can act between waits and stop the transfer; beside it stand the once-only global set-up and a
 * check on host text. libcurl writes its counts into a struct on the runner's stack, and the loop
 * hands them to the pump after each step.
 */
#include "platform/net/curl.h"

#include <cctype>
#include <mutex>

namespace rv::net {

void curlReady() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

struct Progress {
    std::int64_t done = 0, total = 0;
};

int onProgress(void* p, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* pr = static_cast<Progress*>(p);
    // The upload count wins once it is above zero, so one callback serves both directions.
    pr->done = ulnow > 0 ? ulnow : dlnow;
    pr->total = ultotal > 0 ? ultotal : dltotal;
    return 0;
}

}  // namespace

CURLcode runTransfer(CURLM* multi, CURL* easy, const Pump& pump) {
    Progress progress;
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &progress);
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    bool finished = false;
    while (!finished) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        // The transfer's own result comes only through this queue; curl_multi_perform reports just
        // on the multi handle.
        while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
                result = m->data.result;
                finished = true;
            }
        }
        if (finished) break;
        if (pump && !pump(progress.done, progress.total)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    // The progress struct ends with this call while the easy handle lives on, so the pointer must
    // go.
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
    return result;
}

bool isSafeHost(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '[') {
        if (host.back() != ']' || host.size() < 3) return false;
        // Both brackets are skipped; the size test above left at least one character between them.
        for (std::size_t i = 1; i + 1 < host.size(); ++i) {
            char c = host[i];
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        }
        return true;
    }
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return host.front() != '.' && host.front() != '-';
}

}  // namespace rv::net

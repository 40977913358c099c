/*
 * Runs one libcurl transfer at a time on the caller's thread, in short steps with the caller's
 * tick in between. Easy and Multi own the libcurl handles and do the global set-up before making
 * one; runTransfer() joins the two for one transfer and parts them again.
 */
#include "platform/net/transfer.h"

#include <mutex>
#include <stdexcept>

namespace rv::net {

void ensureCurl() {
    static std::once_flag once;
    // If the set-up throws, call_once does not count it as done, and the next caller tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl: set-up failed");
    });
}

Easy::Easy() {
    ensureCurl();
    h_ = curl_easy_init();
    if (!h_) throw std::runtime_error("libcurl: no handle");
    // libcurl writes into this member for as long as the handle lives, so an Easy must stay where
    // it is.
    curl_easy_setopt(h_, CURLOPT_ERRORBUFFER, err_);
    curl_easy_setopt(h_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h_, CURLOPT_SSL_VERIFYHOST, 2L);
}

Easy::~Easy() { curl_easy_cleanup(h_); }

Multi::Multi() {
    ensureCurl();
    h_ = curl_multi_init();
    if (!h_) throw std::runtime_error("libcurl: no multi handle");
}

Multi::~Multi() { curl_multi_cleanup(h_); }

TransferResult runTransfer(Easy& easy, const Tick& tick, Multi* kept) {
    TransferResult r;
    CURLM* multi = kept ? kept->get() : curl_multi_init();
    if (!multi) {
        r.code = CURLE_OUT_OF_MEMORY;
        r.error = "libcurl: no multi handle";
        return r;
    }
    curl_multi_add_handle(multi, easy.get());
    int running = 1;
    bool done = false;
    while (!done) {
        CURLMcode mc = curl_multi_perform(multi, &running);
        // Waits at most 50 ms, less when the network stirs, so the tick gets its turn even on a
        // silent line.
        if (mc == CURLM_OK && running) mc = curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        if (mc != CURLM_OK) {
            r.code = CURLE_FAILED_INIT;
            r.error = curl_multi_strerror(mc);
            break;
        }
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == easy.get()) {
                r.code = m->data.result;
                done = true;
            }
        }
        if (!done && !running) done = true;  // ended without a message: take it as finished
        // A transfer that has just finished skips the tick, so it can no longer be cancelled.
        if (!done && tick && !tick()) {
            r.cancelled = true;
            r.code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
    }
    if (r.code != CURLE_OK && r.error.empty()) {
        r.error = easy.errorText()[0] ? easy.errorText() : curl_easy_strerror(r.code);
        if (r.cancelled) r.error = "cancelado";
    }
    // Needed with a kept multi handle too, or the same easy handle could not be added next time.
    curl_multi_remove_handle(multi, easy.get());
    if (!kept) curl_multi_cleanup(multi);
    return r;
}

}  // namespace rv::net

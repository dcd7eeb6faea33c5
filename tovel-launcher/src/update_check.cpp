/*
 * Asks a release server for its latest release record and tells whether it is newer than the
 * running program. A worker thread fetches the record over HTTP, the JSON answer is judged against
 * the current version, and the result arrives through a future. Failures at any of these steps
 * become a Failed answer with words for it, so the caller has one place to look.
 */
#include "tovel/launcher/update_check.h"

#include <curl/curl.h>

#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tovel/launcher/semver.h"
#include "worker.h"

#ifndef TOVEL_UPDATE_RELEASE_RECORD
#define TOVEL_UPDATE_RELEASE_RECORD ""
#endif
#ifndef TOVEL_RELEASES_PAGE
#define TOVEL_RELEASES_PAGE ""
#endif
#ifndef TOVEL_PROGRAM_VERSION_TEXT
#define TOVEL_PROGRAM_VERSION_TEXT "0.1.4"
#endif

namespace tovel {

namespace {

// libcurl may call this several times for one answer, so it appends. Returning any count other
// than the one given would make the transfer fail.
std::size_t take_body(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

UpdateSource built_update_source() {
  UpdateSource s{TOVEL_UPDATE_RELEASE_RECORD, TOVEL_RELEASES_PAGE};
  return s;
}

std::expected<std::string, std::string> fetch_latest_release(const UpdateSource& source) {
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::unexpected(std::string("the HTTP client could not be set up"));
  std::string body;
  char error[CURL_ERROR_SIZE] = {};
  // libcurl keeps the pointer to this list instead of copying it, so the list has to live until
  // the transfer is over.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
      curl_slist_append(nullptr, "Accept: application/vnd.github+json"), curl_slist_free_all);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, source.latest_release.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "tovel-quodle/" TOVEL_PROGRAM_VERSION_TEXT);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(source.limit.count()));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // a worker thread: no SIGALRM for name lookups
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, take_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  CURLcode done = curl_easy_perform(c);
  // The buffer starts zeroed, so an empty one means libcurl left no detail and its general text
  // for the code is used.
  if (done != CURLE_OK) return std::unexpected(std::string(*error ? error : curl_easy_strerror(done)));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // libcurl counts an HTTP error page as a finished transfer, so the status is checked apart,
  // after any redirects were followed.
  if (status >= 400 && status <= 599)
    return std::unexpected(fmt::format("HTTP status {} from {}", status, source.latest_release));
  return body;
}

UpdateAnswer check_release(std::string_view current_version, std::string_view body, std::string_view releases_page) {
  using namespace update_answer;
  auto current = SemVer::parse(current_version);
  if (!current) return Failed{fmt::format("this version, {}: {}", current_version, current.error())};
  // With exceptions turned off, bad JSON gives a discarded value instead of a throw.
  nlohmann::json record = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (record.is_discarded()) {
    // Parsed again only to learn the reader's words for what is wrong.
    try {
      auto unused = nlohmann::json::parse(body.begin(), body.end());
      (void)unused;
    } catch (const nlohmann::json::exception& e) {
      return Failed{e.what()};
    }
    return Failed{"the answer is not JSON"};
  }
  if (!record.is_object() || !record.contains("tag_name") || !record["tag_name"].is_string())
    return Failed{"no tag_name in the answer"};
  const std::string tag = record["tag_name"].get<std::string>();
  // Leading v's are dropped only for the version parser: v1.2.3 is read as 1.2.3, while messages
  // and the fallback page address keep the tag as it came.
  std::string_view bare = tag;
  while (bare.starts_with('v')) bare.remove_prefix(1);
  auto version = SemVer::parse(bare);
  if (!version) return Failed{fmt::format("tag {}: {}", tag, version.error())};
  // A flag that is absent or not a boolean counts as false, so odd records do not throw here.
  auto is_true = [&](const char* key) { return record.contains(key) && record[key].is_boolean() && record[key].get<bool>(); };
  if (is_true("draft") || is_true("prerelease")) return NewestVersion{};
  // An equal version is no update: with 0.1.4 running, v0.1.4 gives NewestVersion and v0.2.0 goes
  // on to Available.
  if (!(*version > *current)) return NewestVersion{};
  std::string page = record.contains("html_url") && record["html_url"].is_string()
                         ? record["html_url"].get<std::string>()
                         : fmt::format("{}/tag/{}", releases_page, tag);
  return Available{UpdateInfo{version->text(), std::move(page)}};
}

std::future<UpdateAnswer> start_update_check(UpdateSource source, std::string current_version) {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;  // before any thread uses it
  (void)ready;
  // std::function needs a copyable callable and a promise can only be moved, hence the shared
  // pointer. It also leaves this function a hold on the promise if no thread starts.
  auto promise = std::make_shared<std::promise<UpdateAnswer>>();
  auto answer = promise->get_future();
  auto started = start_worker("update check", [promise, source = std::move(source),
                                               current = std::move(current_version)] {
    auto body = fetch_latest_release(source);
    if (!body) promise->set_value(update_answer::Failed{body.error()});
    else promise->set_value(check_release(current, *body, source.releases_page));
  });
  // No worker ran in this case, so the promise is still unset; setting one twice would throw.
  if (!started) promise->set_value(update_answer::Failed{started.error()});
  return answer;
}

}  // namespace tovel

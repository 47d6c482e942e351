// DavClient: a CardDAV (RFC 6352) and CalDAV (RFC 4791) client over HTTP(S)
// with libcurl, XML through libxml2. No Qt: the command-line tool and the
// windows of both programs use it.
//
// Discovery (RFC 6764: /.well-known/carddav and /.well-known/caldav,
// current-user-principal, addressbook-home-set / calendar-home-set), the
// collections of a home, sync-collection reports (RFC 6578) where the
// server gives a sync token and a getetag listing where it does not,
// multiget reports in batches, PUT with If-Match / If-None-Match and DELETE
// with If-Match.
//
// Basic authentication only over HTTPS; plain HTTP only to a loopback
// address unless the caller allows it explicitly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/Result.h"

namespace velmora::sync {

enum class DavKind { Contacts, Events };

struct DavOptions {
  std::string baseUrl;   // the server's base address, or the collection's
  std::string user;      // empty: no authentication
  std::string password;
  bool allowPlainHttp = false;  // plain HTTP to a host that is not loopback
  long timeoutSeconds = 60;     // per request, connection and transfer
  // Asked between requests and during transfers; true ends the running
  // request with a failure that says it was cancelled.
  std::function<bool()> cancelled;
  // Told of each request as it goes out (its method and address, never the
  // password), for a log of what the sync did.
  std::function<void(const std::string& method, const std::string& url)> onRequest;
};

// A collection found by discovery or named by the user.
struct DavCollection {
  std::string href;  // absolute path on the server, ending in '/'
  std::string displayName;
  DavKind kind = DavKind::Contacts;
  std::string syncToken;  // empty when the server offers none
  std::string ctag;       // getctag when the server gives one
};

// A resource of a collection: its href (absolute path), ETag, and, from a
// multiget, its body (a vCard or an iCalendar object).
struct DavResource {
  std::string href;
  std::string etag;
  std::string body;
};

struct DavChanges {
  std::vector<DavResource> changed;  // href and ETag; bodies come by multiget
  std::vector<std::string> removed;  // hrefs
  std::string newToken;
};

// The HTTP status of the failed request travels in the failure: a failure
// from these calls has the server's status line and reason (or libcurl's
// words for a network failure) as its message, and
// HttpStatusOf(result) gives the status (0 for a network failure).
int HttpStatusOf(const Result& failure);
// 412: the resource changed on the server since its ETag was read.
inline constexpr int kPreconditionFailed = 412;
// A sync token the server no longer accepts (RFC 6578 valid-sync-token).
bool IsInvalidSyncToken(const Result& failure);

// One spelling of a resource's path for comparing and storing: a full
// address becomes its path, percent-escapes are decoded (except an encoded
// '/') and whatever a path may not hold is encoded again in upper-case hex,
// so "/a%40b.vcf", "/a@b.vcf" and "http://host/a%40b.vcf" are the same href.
// Every href these calls give back is in this form.
std::string NormalizeHref(const std::string& href);

class DavClient {
 public:
  explicit DavClient(DavOptions options);
  ~DavClient();
  DavClient(const DavClient&) = delete;
  DavClient& operator=(const DavClient&) = delete;

  // Refuses an address the options do not allow (plain HTTP to another
  // host, an unknown scheme) before any request.
  Result CheckAddress() const;

  // Every collection of the kind under the user's home, found from the
  // base address by the well-known address, the principal and the home
  // set; a base address that is itself such a collection gives just it.
  Result Discover(DavKind kind, std::vector<DavCollection>& out);
  // The collection at href (PROPFIND depth 0): its kind, name and tokens;
  // fails with 404 when there is none.
  Result Describe(const std::string& href, DavCollection& out);
  // Every member's href and ETag (PROPFIND depth 1).
  Result ListEtags(const std::string& collection, std::vector<DavResource>& out);
  // The changes since token (empty token: every member).
  Result SyncCollection(const std::string& collection, const std::string& token, DavChanges& out);
  // The bodies and ETags of hrefs, by multiget reports of at most batch
  // hrefs each; hrefs the server no longer has are left out. Bodies have
  // CR LF line ends (XML reading makes them LF; they are made CR LF again).
  Result Multiget(const std::string& collection, DavKind kind, const std::vector<std::string>& hrefs,
                  std::vector<DavResource>& out, size_t batch = 100);
  // Writes a resource. ifMatch empty: only when none exists yet
  // (If-None-Match: *). *etag receives the new ETag when the server gives
  // one (empty otherwise: read it with ListEtags or Multiget).
  Result Put(const std::string& href, const std::string& body, DavKind kind, const std::string& ifMatch,
             std::string* etag);
  // Deletes a resource whose ETag is still ifMatch (empty: whatever it is).
  // A resource that is already gone fails with 404.
  Result Delete(const std::string& href, const std::string& ifMatch);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace velmora::sync

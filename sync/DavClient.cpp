#include "sync/DavClient.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace velmora::sync {

namespace {

constexpr const char* kDav = "DAV:";
constexpr const char* kCardDav = "urn:ietf:params:xml:ns:carddav";
constexpr const char* kCalDav = "urn:ietf:params:xml:ns:caldav";
constexpr const char* kCalendarServer = "http://calendarserver.org/ns/";

// A response larger than this is refused rather than held in memory.
constexpr size_t kMaxResponseBytes = size_t{256} << 20;
// Hops followed from a well-known address.
constexpr int kMaxRedirects = 5;
// How much of the server's own text a failure repeats.
constexpr size_t kMaxReasonText = 200;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    xmlInitParser();
  });
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

// Text from the server shown in a message: control characters and bytes
// outside ASCII as \xNN, at most a short line.
std::string Printable(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (out.size() >= kMaxReasonText) {
      out += "...";
      break;
    }
    if (b == '\n' || b == '\r' || b == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (b < 0x20 || b == 0x7f || b >= 0x80) {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
  return Trim(out);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ---------------------------------------------------------------------------
// Addresses

struct Url {
  std::string scheme;  // lower case
  std::string host;    // lower case, IPv6 without brackets
  std::string port;    // empty: the scheme's
  std::string path;    // absolute, at least "/"; the query kept
  std::string user, password;  // from the address itself, if any

  std::string Origin() const {
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return scheme + "://" + h + (port.empty() ? "" : ":" + port);
  }
};

std::optional<Url> ParseUrl(std::string_view text) {
  Url url;
  text = std::string_view(text).substr(0, text.find('#'));
  size_t colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  url.scheme = Lower(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 3);
  size_t slash = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (url.path[0] == '?') url.path.insert(0, "/");
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view info = authority.substr(0, at);
    authority = authority.substr(at + 1);
    size_t c = info.find(':');
    url.user = std::string(info.substr(0, c));
    if (c != std::string_view::npos) url.password = std::string(info.substr(c + 1));
  }
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    url.host = Lower(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      url.port = std::string(after.substr(1));
    }
  } else {
    size_t c = authority.rfind(':');
    url.host = Lower(authority.substr(0, c));
    if (c != std::string_view::npos) url.port = std::string(authority.substr(c + 1));
  }
  if (url.host.empty()) return std::nullopt;
  for (char c : url.port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  for (char c : url.host) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '\\') return std::nullopt;
  }
  return url;
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  // 127.0.0.0/8 written as four decimal numbers.
  int parts = 0, value = -1;
  bool first127 = false;
  for (size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      if (value < 0 || value > 255) return false;
      if (parts == 0) first127 = value == 127;
      ++parts;
      value = -1;
    } else if (std::isdigit(static_cast<unsigned char>(host[i]))) {
      value = (value < 0 ? 0 : value * 10) + (host[i] - '0');
      if (value > 255) return false;
    } else {
      return false;
    }
  }
  return parts == 4 && first127;
}

bool AddressAllowed(const Url& url, bool allowPlainHttp, std::string* why) {
  if (url.scheme == "https") return true;
  if (url.scheme != "http") {
    if (why) *why = "Only http and https addresses can be synced, not \"" + Printable(url.scheme) + "\"";
    return false;
  }
  if (IsLoopbackHost(url.host) || allowPlainHttp) return true;
  if (why) {
    *why = "Refused to talk to " + Printable(url.host) +
           " over plain http (unencrypted; the password would travel in clear): use https, or allow plain "
           "http explicitly";
  }
  return false;
}

// The bytes a path keeps as they are; every other byte is percent-encoded.
bool PathByteKept(unsigned char c) {
  return std::isalnum(c) || std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr;
}

}  // namespace

// One spelling per path: percent-escapes decoded (but an encoded '/'),
// everything outside the characters a path may hold encoded again in upper
// case hex; a full address becomes its path.
std::string NormalizeHref(const std::string& href) {
  std::string_view in = href;
  if (in.find("://") != std::string_view::npos) {
    if (auto url = ParseUrl(in)) return NormalizeHref(url->path);
  }
  static const char* hex = "0123456789ABCDEF";
  std::string decoded;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0) {
      char c = static_cast<char>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2]));
      if (c == '/') {
        decoded += "%2F";
      } else if (c == '%') {
        decoded += "%25";
      } else {
        decoded += c;
      }
      i += 2;
    } else {
      decoded += in[i];
    }
  }
  std::string out;
  for (size_t i = 0; i < decoded.size(); ++i) {
    auto c = static_cast<unsigned char>(decoded[i]);
    if (c == '%' && i + 2 < decoded.size() && decoded.compare(i, 3, "%2F") == 0) {
      out += "%2F";
      i += 2;
    } else if (c == '%' && i + 2 < decoded.size() && decoded.compare(i, 3, "%25") == 0) {
      out += "%25";
      i += 2;
    } else if (PathByteKept(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (out.empty() || out[0] != '/') out.insert(0, "/");
  return out;
}

namespace {

std::string AsCollection(std::string href) {
  href = NormalizeHref(href);
  if (href.back() != '/') href += '/';
  return href;
}

// An href from a response as an absolute path: relative ones are taken
// against the path of the request.
std::string ResolveHref(const std::string& requestPath, const std::string& href) {
  std::string h = Trim(href);
  if (h.find("://") != std::string::npos || (!h.empty() && h[0] == '/')) return NormalizeHref(h);
  std::string base = requestPath.substr(0, requestPath.rfind('/') + 1);
  return NormalizeHref(base + h);
}

// ---------------------------------------------------------------------------
// XML

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

XmlDoc ParseXml(const std::string& text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  // No network, no external entities, no entity expansion.
  XmlDoc doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "response.xml", nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  // A WebDAV answer has no document type: one with entities of its own is
  // refused rather than expanded.
  if (doc && (doc->intSubset || doc->extSubset)) return nullptr;
  return doc;
}

bool Is(const xmlNode* node, const char* ns, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::vector<xmlNode*> Children(const xmlNode* node, const char* ns, const char* name) {
  std::vector<xmlNode*> out;
  if (!node) return out;
  for (xmlNode* c = node->children; c; c = c->next) {
    if (Is(c, ns, name)) out.push_back(c);
  }
  return out;
}

xmlNode* Child(const xmlNode* node, const char* ns, const char* name) {
  auto all = Children(node, ns, name);
  return all.empty() ? nullptr : all.front();
}

std::string Text(const xmlNode* node) {
  if (!node) return {};
  xmlChar* content = xmlNodeGetContent(node);
  std::string out = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return out;
}

// "HTTP/1.1 404 Not Found" -> 404; 0 when it is not a status line.
int StatusOfLine(std::string_view line) {
  line = std::string_view(line).substr(line.find_first_not_of(" \t\r\n") == std::string_view::npos
                                           ? line.size()
                                           : line.find_first_not_of(" \t\r\n"));
  if (line.substr(0, 5) != "HTTP/") return 0;
  size_t space = line.find(' ');
  if (space == std::string_view::npos || space + 4 > line.size()) return 0;
  int status = 0;
  for (size_t i = space + 1; i < space + 4; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return 0;
    status = status * 10 + (line[i] - '0');
  }
  return status;
}

// One <response> of a multistatus: its href, the status it carries itself
// (0 when it has none) and the properties of each propstat with status 200.
struct DavResponse {
  std::string href;
  int status = 0;
  std::vector<xmlNode*> okProps;  // <prop> elements whose propstat is 2xx

  xmlNode* Prop(const char* ns, const char* name) const {
    for (xmlNode* prop : okProps) {
      if (xmlNode* found = Child(prop, ns, name)) return found;
    }
    return nullptr;
  }
};

struct Multistatus {
  XmlDoc doc;
  std::vector<DavResponse> responses;
  std::string syncToken;
};

bool ParseMultistatus(const std::string& body, const std::string& requestPath, Multistatus& out) {
  out.doc = ParseXml(body);
  if (!out.doc) return false;
  xmlNode* root = xmlDocGetRootElement(out.doc.get());
  if (!Is(root, kDav, "multistatus")) return false;
  for (xmlNode* r : Children(root, kDav, "response")) {
    DavResponse response;
    xmlNode* href = Child(r, kDav, "href");
    if (!href) continue;
    response.href = ResolveHref(requestPath, Text(href));
    if (xmlNode* status = Child(r, kDav, "status")) response.status = StatusOfLine(Text(status));
    for (xmlNode* propstat : Children(r, kDav, "propstat")) {
      int status = StatusOfLine(Text(Child(propstat, kDav, "status")));
      xmlNode* prop = Child(propstat, kDav, "prop");
      if (prop && status >= 200 && status < 300) response.okProps.push_back(prop);
    }
    out.responses.push_back(std::move(response));
  }
  out.syncToken = Trim(Text(Child(root, kDav, "sync-token")));
  return true;
}

const char* ReasonPhrase(int status) {
  static const std::map<int, const char*> phrases = {
      {200, "OK"},           {201, "Created"},
      {204, "No Content"},   {207, "Multi-Status"},
      {301, "Moved Permanently"}, {302, "Found"},
      {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"},  {401, "Unauthorized"},
      {403, "Forbidden"},    {404, "Not Found"},
      {405, "Method Not Allowed"}, {409, "Conflict"},
      {412, "Precondition Failed"}, {413, "Payload Too Large"},
      {415, "Unsupported Media Type"}, {423, "Locked"},
      {429, "Too Many Requests"}, {500, "Internal Server Error"},
      {501, "Not Implemented"}, {502, "Bad Gateway"},
      {503, "Service Unavailable"}, {504, "Gateway Timeout"},
      {507, "Insufficient Storage"}};
  auto it = phrases.find(status);
  return it == phrases.end() ? "" : it->second;
}

// The server's own words on a failure: a plain-text body's first line, or
// the names of the conditions in an XML <error> and its description.
std::string ServerText(const std::string& body, const std::string& contentType) {
  if (body.empty()) return {};
  std::string type = Lower(contentType);
  if (type.find("xml") != std::string::npos || body.compare(0, 5, "<?xml") == 0) {
    XmlDoc doc = ParseXml(body);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) return {};
    std::string out;
    for (xmlNode* c = root->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (!out.empty()) out += ", ";
      std::string text = Trim(Text(c));
      out += reinterpret_cast<const char*>(c->name);
      if (!text.empty()) out += " (" + text + ")";
    }
    return Printable(out);
  }
  if (type.find("html") != std::string::npos || body.find("<html") != std::string::npos ||
      body.find("<HTML") != std::string::npos) {
    return {};
  }
  return Printable(std::string_view(body).substr(0, 2 * kMaxReasonText));
}

// A vCard or iCalendar object from an XML answer: XML reading turned its
// CR LF line ends into LF; they become CR LF again, as the formats write
// them and as a PUT sends them.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// ---------------------------------------------------------------------------
// Requests

struct Response {
  int status = 0;
  std::string statusLine;  // the last one (after any 100 Continue)
  std::string body;
  std::string etag;
  std::string location;
  std::string contentType;
  bool tooLarge = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<Response*>(user);
  size_t n = size * count;
  if (response->body.size() + n > kMaxResponseBytes) {
    response->tooLarge = true;
    return 0;
  }
  response->body.append(data, n);
  return n;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<Response*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  if (line.substr(0, 5) == "HTTP/") {
    // A new response (after 100 Continue): its headers replace the earlier ones.
    response->statusLine = Trim(line);
    response->etag.clear();
    response->location.clear();
    response->contentType.clear();
    return n;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  std::string name = Lower(Trim(line.substr(0, colon)));
  std::string value = Trim(line.substr(colon + 1));
  if (name == "etag") {
    response->etag = value;
  } else if (name == "location") {
    response->location = value;
  } else if (name == "content-type") {
    response->contentType = value;
  }
  return n;
}

struct ProgressState {
  const std::function<bool()>* cancelled = nullptr;
  bool wasCancelled = false;
};

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* state = static_cast<ProgressState*>(user);
  if (state->cancelled && *state->cancelled && (*state->cancelled)()) {
    state->wasCancelled = true;
    return 1;
  }
  return 0;
}

struct Request {
  std::string method;
  std::string path;  // absolute path on the current origin
  std::string body;
  std::string contentType;
  std::vector<std::string> headers;
};

}  // namespace

struct DavClient::Impl {
  DavOptions options;
  std::optional<Url> base;  // the base address; its origin may move by a well-known redirect
  std::string origin;
  CURL* curl = nullptr;

  // Sends one request; a failure here is a network failure or a refusal
  // before sending. Any HTTP status is a success of this call.
  Result Send(const Request& request, Response& response);
  // A failure for a status the caller did not expect.
  Result StatusFailure(const Request& request, const Response& response) const;
  Result NetworkFailure(const Request& request, const std::string& why) const {
    return Result::Fail("No answer from the server for " + request.method + " " + origin + request.path + ": " +
                        why);
  }
  Result Propfind(const std::string& path, int depth, const std::string& props, Multistatus& out);
  Result Report(const std::string& path, int depth, const std::string& body, Multistatus& out, Response* raw = nullptr);
  Result FollowWellKnown(const std::string& path, std::string& finalPath);
  Result Principal(const std::string& path, std::string& principal);
};

namespace {

std::string StatusLineFor(const Response& response) {
  // HTTP/2 gives no reason phrase: the usual one is added.
  std::string line = response.statusLine;
  if (line.empty()) line = "HTTP " + std::to_string(response.status);
  size_t firstSpace = line.find(' ');
  if (firstSpace != std::string::npos && line.find(' ', firstSpace + 1) == std::string::npos) {
    const char* phrase = ReasonPhrase(response.status);
    if (*phrase) line += std::string(" ") + phrase;
  }
  return Printable(line);
}

}  // namespace

Result DavClient::Impl::Send(const Request& request, Response& response) {
  response = Response{};
  ProgressState progress{&options.cancelled, false};
  if (options.cancelled && options.cancelled()) {
    return Result::Fail("Cancelled before " + request.method + " " + origin + request.path);
  }
  auto url = ParseUrl(origin + request.path);
  std::string why;
  if (!url) return Result::Fail("Not an address the sync can use: " + Printable(origin + request.path));
  if (!AddressAllowed(*url, options.allowPlainHttp, &why)) return Result::Fail(why);
  if (!curl) curl = curl_easy_init();
  if (!curl) return Result::Fail("Could not start an HTTP connection (libcurl)");
  // A reset keeps the open connection for the next request (keep-alive).
  curl_easy_reset(curl);
  std::string full = origin + request.path;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, full.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // This machine's server is reached directly: a proxy from the
  // environment would carry a plain-http password off the machine.
  if (IsLoopbackHost(url->host)) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  long timeout = options.timeoutSeconds > 0 ? options.timeoutSeconds : 60;
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "GET") curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  if (!request.body.empty() || request.method == "PUT" || request.method == "REPORT" ||
      request.method == "PROPFIND") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  if (!options.user.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, options.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, options.password.c_str());
  }
  curl_slist* headers = nullptr;
  std::vector<std::string> lines = request.headers;
  if (!request.contentType.empty()) lines.push_back("Content-Type: " + request.contentType);
  // No "Expect: 100-continue" round trip for bodies.
  lines.emplace_back("Expect:");
  for (const std::string& line : lines) {
    curl_slist* grown = curl_slist_append(headers, line.c_str());
    if (!grown) {
      curl_slist_free_all(headers);
      return Result::Fail("Out of memory for the request's headers");
    }
    headers = grown;
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Velmora");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
  if (options.onRequest) options.onRequest(request.method, full);
  CURLcode code = curl_easy_perform(curl);
  // The handle must not keep pointers into this call's locals.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_slist_free_all(headers);
  if (progress.wasCancelled) return Result::Fail("Cancelled: " + request.method + " " + full);
  if (response.tooLarge) {
    return Result::Fail("The server's answer to " + request.method + " " + full + " is larger than " +
                        std::to_string(kMaxResponseBytes >> 20) + " MB");
  }
  if (code != CURLE_OK) {
    std::string words = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    return NetworkFailure(request, Printable(words));
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  return Result::Ok();
}

Result DavClient::Impl::StatusFailure(const Request& request, const Response& response) const {
  std::string what = StatusLineFor(response) + " for " + request.method + " " + origin + request.path;
  std::string text = ServerText(response.body, response.contentType);
  if (!text.empty()) what += ": " + text;
  return Result::Fail(what);
}

Result DavClient::Impl::Propfind(const std::string& path, int depth, const std::string& props, Multistatus& out) {
  Request request;
  request.method = "PROPFIND";
  request.path = path;
  request.contentType = "application/xml; charset=utf-8";
  request.headers.push_back("Depth: " + std::to_string(depth));
  request.body = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") +
                 "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"" + kCalDav + "\" xmlns:CR=\"" + kCardDav +
                 "\" xmlns:CS=\"" + kCalendarServer + "\"><D:prop>" + props + "</D:prop></D:propfind>";
  Response response;
  if (Result sent = Send(request, response); !sent) return sent;
  if (response.status != 207) return StatusFailure(request, response);
  if (!ParseMultistatus(response.body, path, out)) {
    return Result::Fail("The server's answer to PROPFIND " + origin + path + " is no multistatus");
  }
  return Result::Ok();
}

Result DavClient::Impl::Report(const std::string& path, int depth, const std::string& body, Multistatus& out,
                               Response* raw) {
  Request request;
  request.method = "REPORT";
  request.path = path;
  request.contentType = "application/xml; charset=utf-8";
  request.headers.push_back("Depth: " + std::to_string(depth));
  request.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body;
  Response response;
  if (Result sent = Send(request, response); !sent) return sent;
  if (raw) *raw = response;
  if (response.status != 207) return StatusFailure(request, response);
  if (!ParseMultistatus(response.body, path, out)) {
    return Result::Fail("The server's answer to REPORT " + origin + path + " is no multistatus");
  }
  return Result::Ok();
}

// Follows a well-known address's redirects: only on the same scheme and
// host, or to https; the client then talks to where it was sent.
Result DavClient::Impl::FollowWellKnown(const std::string& path, std::string& finalPath) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    Request request;
    request.method = "PROPFIND";
    request.path = current;
    request.contentType = "application/xml; charset=utf-8";
    request.headers.emplace_back("Depth: 0");
    request.body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:current-user-principal/></D:prop></D:propfind>";
    Response response;
    if (Result sent = Send(request, response); !sent) return sent;
    if (response.status < 300 || response.status >= 400 || response.location.empty()) {
      if (response.status == 207 || response.status == 200) {
        finalPath = current;
        return Result::Ok();
      }
      return StatusFailure(request, response);
    }
    std::string target = response.location;
    if (target.find("://") == std::string::npos) {
      if (target.empty() || target[0] != '/') target = current.substr(0, current.rfind('/') + 1) + target;
      current = NormalizeHref(target);
      continue;
    }
    auto to = ParseUrl(target);
    auto from = ParseUrl(origin);
    if (!to || !from) return Result::Fail("The server sent " + Printable(target) + ", which is no address");
    bool sameSite = to->scheme == from->scheme && to->host == from->host;
    if (!sameSite && to->scheme != "https") {
      return Result::Fail("The server sent the well-known address " + origin + path + " on to " + Printable(target) +
                          ", another server over plain http: not followed");
    }
    std::string why;
    if (!AddressAllowed(*to, options.allowPlainHttp, &why)) return Result::Fail(why);
    if (!to->user.empty()) return Result::Fail("The server sent " + Printable(to->Origin()) + " with a password in it");
    origin = to->Origin();
    current = NormalizeHref(to->path);
  }
  return Result::Fail("Too many redirects from " + origin + path);
}

// The current-user-principal as given for path; empty when none.
Result DavClient::Impl::Principal(const std::string& path, std::string& principal) {
  Multistatus ms;
  if (Result r = Propfind(path, 0, "<D:current-user-principal/><D:resourcetype/>", ms); !r) return r;
  principal.clear();
  for (const DavResponse& response : ms.responses) {
    xmlNode* prop = response.Prop(kDav, "current-user-principal");
    if (xmlNode* href = Child(prop, kDav, "href")) {
      principal = AsCollection(ResolveHref(path, Text(href)));
      break;
    }
  }
  return Result::Ok();
}

int HttpStatusOf(const Result& failure) {
  if (failure.ok()) return 0;
  return StatusOfLine(failure.what());
}

bool IsInvalidSyncToken(const Result& failure) {
  int status = HttpStatusOf(failure);
  return (status == 403 || status == 409 || status == 400 || status == 500) &&
         failure.what().find("valid-sync-token") != std::string::npos;
}

DavClient::DavClient(DavOptions options) : impl_(new Impl) {
  GlobalInit();
  impl_->options = std::move(options);
  impl_->base = ParseUrl(Trim(impl_->options.baseUrl));
  if (impl_->base) {
    // A user and password written into the address are used as if given
    // apart, and never repeated in messages.
    if (impl_->options.user.empty() && !impl_->base->user.empty()) {
      impl_->options.user = impl_->base->user;
      impl_->options.password = impl_->base->password;
    }
    impl_->origin = impl_->base->Origin();
  }
}

DavClient::~DavClient() {
  if (impl_->curl) curl_easy_cleanup(impl_->curl);
  delete impl_;
}

Result DavClient::CheckAddress() const {
  if (!impl_->base) {
    return Result::Fail("Not an address the sync can use: \"" + Printable(impl_->options.baseUrl) + "\"");
  }
  std::string why;
  if (!AddressAllowed(*impl_->base, impl_->options.allowPlainHttp, &why)) return Result::Fail(why);
  return Result::Ok();
}

namespace {

constexpr const char* kCollectionProps =
    "<D:resourcetype/><D:displayname/><D:sync-token/><CS:getctag/><C:supported-calendar-component-set/>";

// The collection a response describes, when it is one of the kind.
bool CollectionOf(const DavResponse& response, DavKind kind, DavCollection& out) {
  xmlNode* type = response.Prop(kDav, "resourcetype");
  if (!type) return false;
  bool book = Child(type, kCardDav, "addressbook") != nullptr;
  bool calendar = Child(type, kCalDav, "calendar") != nullptr;
  if (kind == DavKind::Contacts ? !book : !calendar) return false;
  if (kind == DavKind::Events) {
    // A calendar that says which components it holds must hold events.
    if (xmlNode* set = response.Prop(kCalDav, "supported-calendar-component-set")) {
      auto comps = Children(set, kCalDav, "comp");
      if (!comps.empty()) {
        bool events = false;
        for (xmlNode* comp : comps) {
          xmlChar* name = xmlGetProp(comp, BAD_CAST "name");
          if (name && Lower(reinterpret_cast<const char*>(name)) == "vevent") events = true;
          xmlFree(name);
        }
        if (!events) return false;
      }
    }
  }
  out = DavCollection{};
  out.href = AsCollection(response.href);
  out.kind = kind;
  out.displayName = Trim(Text(response.Prop(kDav, "displayname")));
  out.syncToken = Trim(Text(response.Prop(kDav, "sync-token")));
  out.ctag = Trim(Text(response.Prop(kCalendarServer, "getctag")));
  return true;
}

}  // namespace

Result DavClient::Discover(DavKind kind, std::vector<DavCollection>& out) {
  out.clear();
  if (Result r = CheckAddress(); !r) return r;
  Impl& d = *impl_;
  std::string basePath = NormalizeHref(d.base->path);
  std::string principal;
  // The base address may be the collection itself, a home, or a principal.
  if (basePath != "/") {
    Multistatus ms;
    std::string asCollection = AsCollection(basePath);
    if (Result r = d.Propfind(asCollection, 0, std::string(kCollectionProps) + "<D:current-user-principal/>", ms);
        !r) {
      return r;
    }
    for (const DavResponse& response : ms.responses) {
      DavCollection collection;
      if (CollectionOf(response, kind, collection)) {
        out.push_back(collection);
        return Result::Ok();
      }
      if (xmlNode* href = Child(response.Prop(kDav, "current-user-principal"), kDav, "href")) {
        principal = AsCollection(ResolveHref(asCollection, Text(href)));
      }
    }
  }
  if (principal.empty()) {
    std::string wellKnown = kind == DavKind::Contacts ? "/.well-known/carddav" : "/.well-known/caldav";
    std::string context;
    Result followed = d.FollowWellKnown(wellKnown, context);
    if (followed) {
      if (Result r = d.Principal(context, principal); !r) return r;
    } else if (HttpStatusOf(followed) == 401 || HttpStatusOf(followed) == 0) {
      // A refused password or a server that does not answer: no other path helps.
      return followed;
    }
  }
  if (principal.empty()) {
    if (Result r = d.Principal("/", principal); !r) return r;
  }
  if (principal.empty()) {
    return Result::Fail("The server at " + d.origin + " names no principal for this user (current-user-principal)");
  }
  Multistatus homes;
  const char* homeName = kind == DavKind::Contacts ? "addressbook-home-set" : "calendar-home-set";
  const char* homeNs = kind == DavKind::Contacts ? kCardDav : kCalDav;
  if (Result r = d.Propfind(principal, 0, "<CR:addressbook-home-set/><C:calendar-home-set/>", homes); !r) return r;
  std::vector<std::string> homePaths;
  for (const DavResponse& response : homes.responses) {
    for (xmlNode* href : Children(response.Prop(homeNs, homeName), kDav, "href")) {
      homePaths.push_back(AsCollection(ResolveHref(principal, Text(href))));
    }
  }
  if (homePaths.empty()) homePaths.push_back(principal);
  for (const std::string& home : homePaths) {
    Multistatus members;
    if (Result r = d.Propfind(home, 1, kCollectionProps, members); !r) return r;
    for (const DavResponse& response : members.responses) {
      DavCollection collection;
      if (CollectionOf(response, kind, collection) &&
          std::none_of(out.begin(), out.end(), [&](const DavCollection& c) { return c.href == collection.href; })) {
        out.push_back(collection);
      }
    }
  }
  return Result::Ok();
}

Result DavClient::Describe(const std::string& href, DavCollection& out) {
  if (Result r = CheckAddress(); !r) return r;
  std::string path = AsCollection(href);
  Multistatus ms;
  if (Result r = impl_->Propfind(path, 0, kCollectionProps, ms); !r) return r;
  for (const DavResponse& response : ms.responses) {
    if (response.status == 404) {
      return Result::Fail("HTTP/1.1 404 Not Found for PROPFIND " + impl_->origin + path);
    }
    if (response.href != path && AsCollection(response.href) != path) continue;
    if (CollectionOf(response, DavKind::Contacts, out) || CollectionOf(response, DavKind::Events, out)) {
      return Result::Ok();
    }
    return Result::Fail("No address book or calendar at " + impl_->origin + path);
  }
  return Result::Fail("The server's answer to PROPFIND " + impl_->origin + path + " does not describe it");
}

Result DavClient::ListEtags(const std::string& collection, std::vector<DavResource>& out) {
  out.clear();
  if (Result r = CheckAddress(); !r) return r;
  std::string path = AsCollection(collection);
  Multistatus ms;
  if (Result r = impl_->Propfind(path, 1, "<D:getetag/><D:resourcetype/>", ms); !r) return r;
  for (const DavResponse& response : ms.responses) {
    if (response.href == path || AsCollection(response.href) == path) continue;
    xmlNode* type = response.Prop(kDav, "resourcetype");
    if (type && Child(type, kDav, "collection")) continue;
    xmlNode* etag = response.Prop(kDav, "getetag");
    if (!etag) continue;
    out.push_back(DavResource{response.href, Trim(Text(etag)), {}});
  }
  return Result::Ok();
}

Result DavClient::SyncCollection(const std::string& collection, const std::string& token, DavChanges& out) {
  out = DavChanges{};
  if (Result r = CheckAddress(); !r) return r;
  std::string path = AsCollection(collection);
  std::string current = token;
  std::map<std::string, size_t> changedAt;
  // A server may cut a long answer short (507 on the collection itself):
  // the report is asked again from the token it gave until it is whole.
  for (int round = 0; round < 1000; ++round) {
    xmlChar* escaped = xmlEncodeSpecialChars(nullptr, BAD_CAST current.c_str());
    std::string tokenXml = escaped ? reinterpret_cast<const char*>(escaped) : "";
    xmlFree(escaped);
    std::string body = "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" + tokenXml +
                       "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop>"
                       "</D:sync-collection>";
    Multistatus ms;
    if (Result r = impl_->Report(path, 0, body, ms); !r) {
      // Xandikos answers a token it does not know with 500 rather than the
      // valid-sync-token condition; either way a full listing is the cure.
      if (!current.empty() && HttpStatusOf(r) == 500 && r.what().find("valid-sync-token") == std::string::npos) {
        return r.Reworded(r.what() + " (taken as valid-sync-token: the server did not take the sync token)");
      }
      return r;
    }
    bool truncated = false;
    for (const DavResponse& response : ms.responses) {
      if (response.href == path || AsCollection(response.href) == path) {
        truncated = truncated || response.status == 507;
        continue;
      }
      auto seen = changedAt.find(response.href);
      if (response.status == 404) {
        if (seen != changedAt.end()) {
          out.changed.erase(out.changed.begin() + static_cast<long>(seen->second));
          changedAt.clear();
          for (size_t i = 0; i < out.changed.size(); ++i) changedAt[out.changed[i].href] = i;
        }
        if (std::find(out.removed.begin(), out.removed.end(), response.href) == out.removed.end()) {
          out.removed.push_back(response.href);
        }
        continue;
      }
      xmlNode* etag = response.Prop(kDav, "getetag");
      if (!etag) continue;
      xmlNode* type = response.Prop(kDav, "resourcetype");
      if (type && Child(type, kDav, "collection")) continue;
      out.removed.erase(std::remove(out.removed.begin(), out.removed.end(), response.href), out.removed.end());
      DavResource resource{response.href, Trim(Text(etag)), {}};
      if (seen != changedAt.end()) {
        out.changed[seen->second] = resource;
      } else {
        changedAt[resource.href] = out.changed.size();
        out.changed.push_back(resource);
      }
    }
    if (ms.syncToken.empty()) {
      return Result::Fail("The server's sync report for " + impl_->origin + path + " gives no new sync token");
    }
    out.newToken = ms.syncToken;
    if (!truncated || ms.syncToken == current) return Result::Ok();
    current = ms.syncToken;
  }
  return Result::Fail("The server's sync report for " + impl_->origin + path + " never ends");
}

Result DavClient::Multiget(const std::string& collection, DavKind kind, const std::vector<std::string>& hrefs,
                           std::vector<DavResource>& out, size_t batch) {
  out.clear();
  if (Result r = CheckAddress(); !r) return r;
  if (batch == 0) batch = 100;
  std::string path = AsCollection(collection);
  const char* report = kind == DavKind::Contacts ? "CR:addressbook-multiget" : "C:calendar-multiget";
  const char* dataName = kind == DavKind::Contacts ? "address-data" : "calendar-data";
  const char* dataNs = kind == DavKind::Contacts ? kCardDav : kCalDav;
  for (size_t start = 0; start < hrefs.size(); start += batch) {
    std::string body = std::string("<") + report + " xmlns:D=\"DAV:\" xmlns:C=\"" + kCalDav + "\" xmlns:CR=\"" +
                       kCardDav + "\"><D:prop><D:getetag/>" +
                       (kind == DavKind::Contacts ? "<CR:address-data/>" : "<C:calendar-data/>") + "</D:prop>";
    std::vector<std::string> asked;
    for (size_t i = start; i < std::min(hrefs.size(), start + batch); ++i) {
      asked.push_back(NormalizeHref(hrefs[i]));
      xmlChar* escaped = xmlEncodeSpecialChars(nullptr, BAD_CAST asked.back().c_str());
      body += "<D:href>" + std::string(escaped ? reinterpret_cast<const char*>(escaped) : "") + "</D:href>";
      xmlFree(escaped);
    }
    body += std::string("</") + report + ">";
    Multistatus ms;
    if (Result r = impl_->Report(path, 1, body, ms); !r) return r;
    for (const DavResponse& response : ms.responses) {
      if (response.status != 0 && (response.status < 200 || response.status >= 300)) continue;
      xmlNode* data = response.Prop(dataNs, dataName);
      if (!data) continue;
      if (std::find(asked.begin(), asked.end(), response.href) == asked.end()) continue;
      out.push_back(DavResource{response.href, Trim(Text(response.Prop(kDav, "getetag"))), WithCrLf(Text(data))});
    }
  }
  return Result::Ok();
}

namespace {

// An ETag goes into a header line as it is: one with a line break or
// another control character would add header lines of its own.
Result CheckEtag(const std::string& etag) {
  for (char c : etag) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) return Result::Fail("Not an ETag: \"" + Printable(etag) + "\"");
  }
  return Result::Ok();
}

}  // namespace

Result DavClient::Put(const std::string& href, const std::string& body, DavKind kind, const std::string& ifMatch,
                      std::string* etag) {
  if (etag) etag->clear();
  if (Result r = CheckAddress(); !r) return r;
  if (Result r = CheckEtag(ifMatch); !r) return r;
  Request request;
  request.method = "PUT";
  request.path = NormalizeHref(href);
  request.body = body;
  request.contentType = kind == DavKind::Contacts ? "text/vcard; charset=utf-8" : "text/calendar; charset=utf-8";
  request.headers.push_back(ifMatch.empty() ? std::string("If-None-Match: *") : "If-Match: " + ifMatch);
  Response response;
  if (Result sent = impl_->Send(request, response); !sent) return sent;
  if (response.status < 200 || response.status >= 300) return impl_->StatusFailure(request, response);
  if (etag) *etag = response.etag;
  return Result::Ok();
}

Result DavClient::Delete(const std::string& href, const std::string& ifMatch) {
  if (Result r = CheckAddress(); !r) return r;
  if (Result r = CheckEtag(ifMatch); !r) return r;
  Request request;
  request.method = "DELETE";
  request.path = NormalizeHref(href);
  if (!ifMatch.empty()) request.headers.push_back("If-Match: " + ifMatch);
  Response response;
  if (Result sent = impl_->Send(request, response); !sent) return sent;
  if (response.status < 200 || response.status >= 300) return impl_->StatusFailure(request, response);
  return Result::Ok();
}

}  // namespace velmora::sync

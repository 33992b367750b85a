#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace prelude::devserver {

// The cache rules of the content server's tree, the same as the production nginx configuration
// (docs/nginx/prelude-content.conf), so a dev server in front of a CDN behaves as production does:
// a published version, /<platform>/<version>/..., never changes and is cached for a year; the
// newest version's folder, its snapshot and everything else are revalidated on every use.
std::string CacheControlFor(const std::string& path);

// The validators of a file, in nginx's forms: the entity tag "<mtime hex>-<size hex>" and the
// HTTP date of its last change.
std::string EntityTag(std::time_t modified, std::uintmax_t size);
std::string HttpDate(std::time_t time);

// Whether a conditional request's If-None-Match ("*", or a list of tags, weak or strong) names
// `etag`.
bool NoneMatchNames(const std::string& ifNoneMatch, const std::string& etag);

}  // namespace prelude::devserver

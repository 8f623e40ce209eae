#pragma once
// Whether a physics query (ray, overlap) reports trigger colliders.
namespace platform {

enum class QueryTriggers { Ignore, Collide };

}  // namespace platform

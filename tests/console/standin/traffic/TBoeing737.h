#pragma once
// TEMPORARY stand-in until the traffic library lands; tests only.
namespace corvandel {
class TFSUIPC;
class TBoeing737 {
 public:
  explicit TBoeing737(TFSUIPC* link) : Link(link) {}
  TFSUIPC* Link;
};
}  // namespace corvandel

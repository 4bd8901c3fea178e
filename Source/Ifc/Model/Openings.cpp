/*
 * Gathers the openings that void each building element, and subtracts tool meshes from body meshes
 * on several threads. VoidsIndex is filled once in its constructor and only read afterwards.
 * cutAll does not depend on it: it takes finished jobs and returns one list of outcomes per job,
 * in the order of the jobs and their bodies.
 */
#include "Ifc/Model/OpeningsPrivate.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace zet::ifc {

VoidsIndex::VoidsIndex(ExtractContext const& context) : context_(context)
{
    auto const relation = context.file.typeNumber("IFCRELVOIDSELEMENT");
    if (!relation) {
        return;
    }
    for (Entity const& entity : context.file.entities) {
        if (entity.type != *relation || entity.complex) {
            continue;
        }
        Entity const* const element = context.referenced(entity, 4, {}, "RelatingBuildingElement", false);
        Entity const* const opening = context.referenced(entity, 5, {}, "RelatedOpeningElement", false);
        if (element == nullptr || opening == nullptr) {
            continue;
        }
        std::vector<Entity const*>& list = openings_[context.position(*element)];
        // Several relations may name the same pair; keeping the opening once avoids cutting it
        // twice.
        if (std::find(list.begin(), list.end(), opening) == list.end()) {
            list.push_back(opening);
        }
    }
}

std::span<Entity const* const> VoidsIndex::openingsOf(Entity const& element) const
{
    auto const it = openings_.find(context_.position(element));
    if (it == openings_.end()) {
        return {};
    }
    // The span views the vector inside openings_, so it must not outlive this index.
    return it->second;
}

std::vector<std::vector<geometry::SubtractOutcome>> cutAll(std::span<CutJob const> jobs, unsigned threads)
{
    // Sized before any thread starts, so the slots never move while workers write to them.
    std::vector<std::vector<geometry::SubtractOutcome>> results(jobs.size());
    // Each job writes its own slot, taken in turn from a shared counter: the answers do not depend on timing.
    std::atomic<std::size_t> next{0};
    auto const work = [&] {
        std::vector<geometry::Mesh const*> tools;
        // The atomic increment hands each index to exactly one thread; an index past the end stops
        // that thread.
        for (std::size_t j = next++; j < jobs.size(); j = next++) {
            CutJob const& job = jobs[j];
            tools.clear();
            for (geometry::Mesh const& tool : job.tools) {
                tools.push_back(&tool);
            }
            results[j].reserve(job.bodies.size());
            for (CutBody const& body : job.bodies) {
                try {
                    results[j].push_back(geometry::subtract(body.mesh, tools));
                } catch (std::exception const& e) {
                    // Out of memory while copying meshes: this body is drawn uncut, the others go on.
                    results[j].push_back({std::nullopt, std::string("the cut failed: ") + e.what(), {}});
                }
            }
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of 1.
    unsigned const available = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    auto const count = static_cast<unsigned>(std::min<std::size_t>(available, jobs.size()));
    if (count <= 1) {
        work();
        return results;
    }
    std::vector<std::jthread> workers;
    // The calling thread works too: 8 available threads and 3 jobs give a count of 3, so 2
    // workers.
    workers.reserve(count - 1);
    try {
        for (unsigned t = 1; t < count; ++t) {
            workers.emplace_back(work);
        }
    } catch (std::system_error const&) {
        // The system gives fewer threads than asked: those started and this one share the jobs.
    }
    work();
    // Destroying a jthread joins it, so all slots are written before the results are returned.
    workers.clear();
    return results;
}

} // namespace zet::ifc

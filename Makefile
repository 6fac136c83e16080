# Front door: `make test`, `make demo`, `make bench`.
BUILD    ?= build
TYPE     ?= RelWithDebInfo
SANITIZE ?=
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) -DKOLO_SANITIZE="$(SANITIZE)" $(CMAKE_FLAGS)

.PHONY: all deps build test demo bench clean

all: build

deps:
	@bash tools/install-deps.sh

build: deps
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds the libraries, the sample printer's resources and the example host,
# which prints an A4 test chart at 720 dpi in the photo mode into
# $(BUILD)/demo/chart.prn and one summary line.
demo: build
	@mkdir -p $(BUILD)/demo
	$(BUILD)/bin/kolo-print --ini $(BUILD)/res/s4/kolo.ini --mode photo --chart 5953x8419 -o $(BUILD)/demo/chart.prn

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLO_BUILD_BENCH=ON -DKOLO_BUILD_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD) $(BUILD)-bench build-asan build-tsan build-fuzz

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

# Builds the libraries (and, once they exist, the sample resources and the
# example host, which then prints a page into $(BUILD)/demo/).
demo: build
	@if [ -x $(BUILD)/bin/kolo-demo.sh ]; then $(BUILD)/bin/kolo-demo.sh; \
	else echo "demo: libraries built in $(BUILD)/lib; the sample printer is not generated yet"; fi

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLO_BUILD_BENCH=ON -DKOLO_BUILD_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD) $(BUILD)-bench build-asan build-tsan build-fuzz

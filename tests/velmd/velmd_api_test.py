"""velmd's JSON documents against the schema docs/velmd-api.schema.json
documents: /api/sensors, and /api/history once it holds a few seconds.

  velmd_api_test.py WINE_RUN VELMD_EXE SCHEMA
"""

import json
import os
import sys

import jsonschema

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from velmd_harness import Velmd, wait_for  # noqa: E402


def main(runner, exe, schema_path):
    with open(schema_path) as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    with Velmd(runner, exe) as velmd:
        wait_for(lambda: velmd.history_points() >= 2, "two seconds of history")
        documents = {"sensors": velmd.json("/api/sensors"), "history": velmd.json("/api/history?seconds=60")}
    for name, document in documents.items():
        validator = jsonschema.Draft202012Validator({**schema, "$ref": f"#/$defs/{name}"})
        problems = [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in validator.iter_errors(document)]
        assert not problems, f"/api/{name} against the schema:\n" + "\n".join(problems)
    history = documents["history"]
    for sensor in history["sensors"]:
        assert len(sensor["values"]) == len(history["unix_ms"]), f"{sensor['id']}: one value per time"
    assert [s["id"] for s in history["sensors"]] == [s["id"] for s in documents["sensors"]["sensors"]]
    print("/api/sensors and /api/history match their schema")


if __name__ == "__main__":
    main(*sys.argv[1:])

// Prints every user table of an Access file as mdb-reader reads it, for the
// cross-check of the tests' Jet writer against a reader that is not libmdb:
//   node dump-mdb.mjs <node_modules folder> <file> [password]
// Output (JSON): [{name, columns: [{name, type}], rows: [[value, ...], ...]}]
// with NULL as null, dates as milliseconds since 1970 (UTC), currency and
// text as strings, the other numbers as numbers.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [modules, file, password] = process.argv.slice(2);
const { default: MDBReader } = await import(
    pathToFileURL(join(modules, "mdb-reader", "lib", "node", "index.js")).href
);
const reader = new MDBReader(readFileSync(file), password ? { password } : {});
const out = [];
for (const name of reader.getTableNames()) {
    const table = reader.getTable(name);
    const columns = table.getColumns().map((c) => ({ name: c.name, type: c.type }));
    const rows = table.getData().map((row) =>
        columns.map((c) => {
            const v = row[c.name];
            if (v === null || v === undefined) return null;
            if (v instanceof Date) return v.getTime();
            if (typeof v === "bigint") return v.toString();
            return v;
        }),
    );
    out.push({ name, columns, rows });
}
process.stdout.write(JSON.stringify(out));

"""evaluate_json over a generated project of 1,000 dbt-style models with a
dozen built-in model rules selected, and with every built-in project, model
and test rule selected: models per second with a cold rules
cache (no target/rules-cache yet) and a warm one (every model a hit), on the
pool's 4 threads and with the process held to one core. `make bench` runs it.
"""
import json
import os
import pathlib
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

MODELS = 1000
RULES = ["VNTRMODEL101", "VNTRMODEL102", "VNTRMODEL103", "VNTRMODEL104", "VNTRGRAPH102", "VNTRPROJECT101",
         "VNTRPROJECT102", "VNTRPROJECT103", "VNTRPROJECT104", "VNTRPROJECT105", "VNTRPROJECT106", "VNTRCONTRACT101"]
# Every built-in rule but the SQL lint rules, by family.
ALL_RULES = ["VNTRMODEL", "VNTRGRAPH", "VNTRPROJECT", "VNTRCONTRACT", "VNTRDECLARATION", "VNTRTEST"]


def model_sql(i):
    return f"""with orders as (
    select * from __ref('stg_sales__orders_{i % 50}')
),
customers as (
    select * from __ref('stg_crm__customers_{i % 20}')
),
joined as (
    select
        o.order_id,
        o.customer_id,
        c.region,
        cast(o.amount as decimal(12, 2)) as amount,
        case when o.amount > {100 + i} then 'large' else 'small' end as size_band,
        row_number() over (partition by o.customer_id order by o.ordered_at desc) as recency
    from orders as o
    left join customers as c on c.customer_id = o.customer_id
    where o.status <> 'cancelled'
)
select
    customer_id,
    region,
    count(*) as order_count,
    sum(amount) as total_amount,
    max(case when recency = 1 then size_band end) as last_size_band
from joined
group by customer_id, region
"""


def request(project, rules):
    models = []
    for i in range(MODELS):
        name = f"sales__mart__customer_totals_{i:04d}"
        sql = model_sql(i)
        models.append({"name": name, "relative_path": f"models/sales/mart/{name}.sql", "query_sql": sql,
                       "authored_sql": sql})
    return json.dumps({"version": 1, "project_dir": str(project), "dialect": "postgres",
                       "config": {"select": rules, "cache": {"enabled": True}}, "models": models})


def run(label, rules):
    with tempfile.TemporaryDirectory() as tmp:
        text = request(pathlib.Path(tmp), rules)
        t0 = time.perf_counter()
        cold = json.loads(native.evaluate_json(text))
        t1 = time.perf_counter()
        warm = json.loads(native.evaluate_json(text))
        t2 = time.perf_counter()
    assert cold["cache_misses"] == MODELS and warm["cache_hits"] == MODELS, (cold, warm)
    cold_rate, warm_rate = MODELS / (t1 - t0), MODELS / (t2 - t1)
    print(f"  {label:10s} cold {cold_rate:9.0f} models/s   warm {warm_rate:9.0f} models/s   "
          f"warm/cold {warm_rate / cold_rate:5.1f}")


def main():
    for title, rules in ((f"{len(RULES)} rules", RULES), ("every built-in rule family", ALL_RULES)):
        print(f"evaluate_json, {MODELS} models, {title}")
        run("4 threads", rules)
        if hasattr(os, "sched_setaffinity"):
            allowed = os.sched_getaffinity(0)
            os.sched_setaffinity(0, {min(allowed)})
            try:
                run("1 core", rules)
            finally:
                os.sched_setaffinity(0, allowed)


if __name__ == "__main__":
    main()

CREATE TABLE IF NOT EXISTS public.customers (id SERIAL PRIMARY KEY, email TEXT NOT NULL UNIQUE, name TEXT, created_at TIMESTAMPTZ NOT NULL DEFAULT now());

CREATE INDEX IF NOT EXISTS idx_customers_email ON public.customers (email);

CREATE VIEW public.v_customers AS SELECT id, email FROM public.customers;

TRUNCATE TABLE public.customers RESTART IDENTITY CASCADE;
